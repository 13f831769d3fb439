#pragma once
// A pedigree's locus table: the loci that its persons' marker entries name,
// slot i for marker entry i.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "loci/locus.h"

class locus_table {
public:
    static constexpr int16_t slots = 20;

    // One line per locus in use on the stream: allele count, name and
    // description ("%2d %4s %s", each line ended by a line feed).
    void list_loci(std::FILE* stream = stdout) const;
    // The lines the text-window form of the listing prints, one per locus:
    // "Q", "A" or the allele count, then the name and the description.
    std::vector<std::string> window_lines() const;

    // The loci in use: locus_count held to the table's size.
    int16_t in_use() const;

    int16_t locus_count = 0;
    std::array<locus, slots> loci;
};
