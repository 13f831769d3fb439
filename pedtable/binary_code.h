#pragma once
// Turning a binary-coded phenotype ("0101": alleles 2 and 4) into an
// allele pair ("24").

#include <cstdint>
#include <string>
#include <string_view>

struct binary_code_result {
    enum class outcome : uint8_t { converted, too_many_alleles, allele_too_high };
    outcome status = outcome::converted;
    // Empty (no allele carried) or two characters, the lower allele first.
    std::string value;
    // The allele that has no character, for allele_too_high.
    int32_t allele = 0;
};

// Alleles 1-9 are written as digits, 10-35 as "a"-"z"; a table holds no
// character for a higher one.
constexpr int32_t highest_binary_allele = 35;

binary_code_result convert_binary_code(std::string_view text);
