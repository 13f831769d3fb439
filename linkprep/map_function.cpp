/*
 * Converts between map distance and recombination fraction, with theta_of and cm_of as inverses
 * under the same function.
 */
#include "linkprep/map_function.h"

#include <cmath>

std::optional<map_function> map_function_named(std::string_view word)
{
    if (word == "haldane")
        return map_function::haldane;
    if (word == "kosambi")
        return map_function::kosambi;
    return std::nullopt;
}

const char* map_function_name(map_function f)
{
    return f == map_function::kosambi ? "kosambi" : "haldane";
}

double theta_of(map_function f, double cm)
{
    const double morgans = cm / 100.0;
    if (f == map_function::kosambi)
        return 0.5 * std::tanh(2.0 * morgans);
    // expm1 keeps precision at small distances. For 10 cM this gives about 0.0906, where Kosambi's
    // gives about 0.0987.
    return 0.5 * -std::expm1(-2.0 * morgans);
}

double cm_of(map_function f, double theta)
{
    if (f == map_function::kosambi)
        return 100.0 * 0.5 * std::atanh(2.0 * theta);
    // A fraction of 0.5 would give infinity.
    return 100.0 * -0.5 * std::log1p(-2.0 * theta);
}
