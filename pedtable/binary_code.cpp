/*
 * Scans the flags from left to right, where a '1' at position j stands for allele j + 1, and stops
 * at the first failure.
 */
#include "pedtable/binary_code.h"

namespace {

char allele_character(int32_t allele)
{
    // 10 + 0x57 is 'a' and 35 + 0x57 is 'z'.
    return static_cast<char>(allele <= 9 ? '0' + allele : allele + 0x57);
}

} // namespace

binary_code_result convert_binary_code(std::string_view text)
{
    binary_code_result r;
    int carried = 0;
    for (std::size_t j = 0; j < text.size(); ++j) {
        if (text[j] != '1')
            continue;
        int32_t allele = static_cast<int32_t>(j) + 1;
        if (carried == 2) {
            r.status = binary_code_result::outcome::too_many_alleles;
            return r;
        }
        if (allele > highest_binary_allele) {
            r.status = binary_code_result::outcome::allele_too_high;
            r.allele = allele;
            return r;
        }
        // The first allele fills both places, so a single one reads as a pair: "0100" gives "22",
        // and "0101" goes from "22" to "24".
        if (carried == 0)
            r.value.assign(2, allele_character(allele));
        else
            r.value[1] = allele_character(allele);
        ++carried;
    }
    return r;
}
