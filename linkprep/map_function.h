#pragma once
// Map distances (centimorgans) and recombination fractions: Haldane's map
// function, which assumes no interference and is the one LINKAGE's own
// arithmetic uses, and Kosambi's.

#include <optional>
#include <string_view>

enum class map_function { haldane, kosambi };

// "haldane" or "kosambi"; none for any other word.
std::optional<map_function> map_function_named(std::string_view word);
const char* map_function_name(map_function f);

// The fraction for a distance of `cm` (0 or more); below 0.5.
double theta_of(map_function f, double cm);
// The distance for a fraction from 0 to below 0.5.
double cm_of(map_function f, double theta);
