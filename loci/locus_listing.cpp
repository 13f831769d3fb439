/*
 * Fills a cleared text window with one line per locus in use: Q, A or the allele count, then the
 * name and description.
 */
#include <string>

#include "loci/locus_table.h"
#include "textui/window.h"

void locus_table::list_loci(text_window& window) const
{
    window.clear();
    int16_t n = in_use();
    for (int16_t i = 0; i < n; ++i) {
        const locus& l = loci[static_cast<std::size_t>(i)];
        std::string kind = l.type == quantitative ? "Q"
                           : l.type == affection  ? "A"
                                                  : std::to_string(l.allele_count);
        // Line feeds only separate the loci; the last line gets none.
        window.print("%2s %-4s %s%s", kind.c_str(), l.locus_name.c_str(), l.description.c_str(),
                     i + 1 < n ? "\n" : "");
    }
}
