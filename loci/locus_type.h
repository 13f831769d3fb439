#pragma once
// The LINKAGE locus-type codes, also the kinds of phenotypes in person
// lines; one definition for the locus and the person classes alike.

#include <cstdint>

enum locus_type : int16_t {
    quantitative = 0,
    affection = 1,
    binary_factors = 2,
    numbered_alleles = 3,
};
