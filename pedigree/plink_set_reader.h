#pragma once
// The .ped file of a PLINK text set: per line the family, the person, the
// father, the mother (0 none), the sex (1 male, 2 female, 0 unknown), the
// affection (1 unaffected, 2 affected, 0 or -9 unknown), then two allele
// words per marker of the map in map-file order ("0" unknown). Blanks or
// tabs separate the columns.
//
// The affection becomes the study's first locus, TRAIT, whose locus the
// caller fills; each marker's alleles are numbered from 1 in the order of
// their words (by value when every word is a whole number), and the
// marker's locus gets that many alleles named by study characters, with
// the frequencies left for the caller. Each line's faults are reported
// with the file and the line (code 2): too few columns, an odd number of
// allele columns, alleles for another number of markers than the map
// names, a sex or an affection not listed above, one allele of a
// genotype unknown, more alleles at a marker than a study takes.

#include <string>
#include <vector>

#include "pedigree/genotype_study.h"

// The words of each marker's alleles, in allele order.
using allele_words = std::vector<std::vector<std::string>>;

// `marker_names`: the map's names, in its order. False after a report.
bool read_plink_ped(const std::string& file, const std::vector<std::string>& marker_names, genotype_study& study,
                    allele_words& words);
