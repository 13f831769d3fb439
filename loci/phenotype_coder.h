#pragma once
// Turns a person's marker phenotype into the LINKAGE form its locus type
// needs, checking every allele character against the locus's alleles.

#include <cstdint>
#include <string>
#include <string_view>

#include "loci/locus.h"

struct coded_phenotype {
    std::string text;
    int16_t kind = numbered_alleles; // how the person line writes the text
};

// Codes `phenotype` for locus `l`. Messages start with `where` ("FILE:LINE: "
// or empty) and name the person by `person_id`. Affection and quantitative
// texts pass as they are (with their defaults when empty). Binary factors
// and numbered alleles take each letter or digit other than "0" as an
// allele character, from the seventh character on for a condensed locus;
// allele names match with their case, as locus names do. Reports, and then
// returns 0:
//   "WHEREperson %s, locus %s: allele %c is not one of the locus's alleles\n" (code 2),
//     with "; allele names are case-sensitive, and the locus has %c" before
//     the line feed when the other case of the character is an allele
//   "WHEREperson %s, locus %s: too many alleles in %s; a genotype has two\n" (code 3)
int16_t code_phenotype(const locus& l, std::string_view phenotype, const std::string& person_id,
                       const std::string& where, coded_phenotype& result);
