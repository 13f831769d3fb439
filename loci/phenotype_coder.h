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

// Codes `phenotype` for locus `l`; `person_id` names the person in
// messages. Affection and quantitative texts pass as they are (with their
// defaults when empty). Binary factors and numbered alleles take each
// letter or digit other than "0" as an allele character, from the seventh
// character on for a condensed locus. Reports, and then returns 0:
//   "%s: %c is not in list of markers for locus %s\n" (code 2)
//   "%c is not in list of markers for locus %s\n"     (code 2)
//   "Too many alleles in %s - %s"                     (code 3)
int16_t code_phenotype(const locus& l, std::string_view phenotype, const std::string& person_id,
                       coded_phenotype& result);
