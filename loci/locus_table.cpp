/*
 * Formats the loci in use for a stream or as a list of strings. Both walks stop at the clamped
 * count, so a locus_count outside 0 to 20 cannot lead past the array.
 */
#include "loci/locus_table.h"

#include <algorithm>

int16_t locus_table::in_use() const
{
    return std::clamp<int16_t>(locus_count, 0, slots);
}

void locus_table::list_loci(std::FILE* stream) const
{
    for (int16_t i = 0; i < in_use(); ++i) {
        const locus& l = loci[static_cast<std::size_t>(i)];
        std::fprintf(stream, "%2d %4s %s\n", l.allele_count, l.locus_name.c_str(), l.description.c_str());
    }
}

std::vector<std::string> locus_table::window_lines() const
{
    std::vector<std::string> lines;
    for (int16_t i = 0; i < in_use(); ++i) {
        const locus& l = loci[static_cast<std::size_t>(i)];
        std::string kind = l.type == quantitative ? "Q"
                           : l.type == affection  ? "A"
                                                  : std::to_string(l.allele_count);
        // "%2s %-4s %s"
        std::string line(kind.size() < 2 ? 2 - kind.size() : 0, ' ');
        line += kind + ' ' + l.locus_name;
        // Short names are filled up on the right so that descriptions line up: "AB" gets two
        // blanks.
        if (l.locus_name.size() < 4)
            line.append(4 - l.locus_name.size(), ' ');
        lines.push_back(line + ' ' + l.description);
    }
    return lines;
}
