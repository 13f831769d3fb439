/*
 * Walks through one argument, finds each switch by its slash and stores its setting at once, so
 * switches before an unknown one stay in force.
 */
#include "pedtable/conversion_switches.h"

#include <string>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/numbers.h"

conversion_switches switches;

namespace {

// One switch word at `p`: white space skipped, then at most 64 characters
// up to the next white space.
std::string_view word_at(std::string_view argument, std::size_t p)
{
    while (p < argument.size() && is_white_space(argument[p]))
        ++p;
    std::size_t end = p;
    while (end < argument.size() && end - p < 64 && !is_white_space(argument[end]))
        ++end;
    return argument.substr(p, end - p);
}

} // namespace

int16_t parse_switches(std::string_view argument, conversion_switches& into)
{
    std::size_t p = 0;
    for (;;) {
        // A slash counts without a blank before it only where the search stands, at the start of
        // the argument. In "/B3 /P" the second switch is found through " /".
        if (p < argument.size() && argument[p] == '/') {
            ++p;
        } else {
            // Text glued to a switch belongs to it; only " /" starts another.
            std::size_t next = argument.find(" /", p);
            if (next == std::string_view::npos)
                return 1;
            p = next + 2;
        }
        std::string_view word = word_at(argument, p);
        char letter = word.empty() ? '\0' : ascii_upper(word[0]);
        if (letter == 'P') {
            // Only a '0' right after the letter chooses layout_ped; "/P" alone gives layout_ppd.
            into.input_layout = word.size() > 1 && word[1] == '0' ? layout_ped : layout_ppd;
        } else if (letter == 'B') {
            int32_t n = decimal_value(word.substr(1));
            // Keeps the index within the array: "/B3" sets element 2, and a number outside 1 to
            // 100 sets nothing.
            if (n >= 1 && n <= max_loci)
                into.binary_code[static_cast<std::size_t>(n - 1)] = 1;
        } else {
            // The copy supplies the closing NUL that %s needs, which a view lacks.
            std::string text(word);
            if (!text.empty())
                text[0] = letter;
            return reporter.report(report_code::bad_input, "\nBad switch: /%s\n", text.c_str());
        }
    }
}
