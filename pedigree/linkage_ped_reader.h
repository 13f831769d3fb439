#pragma once
// A LINKAGE pedigree file in the layout before pointers: per line the
// pedigree, the person, the father and the mother (0 none), the sex (1
// male, 2 female, else unknown), then each locus's columns in the order of
// the parameter file: the status (0 unknown, 1 unaffected, 2 affected) and,
// with more than one liability class, the class of an affection locus;
// two allele numbers (0 unknown) of a numbered-allele locus; a 0 or 1 per
// factor of a binary-factor locus; the value of a quantitative locus.
// Blanks or tabs separate the columns; a "<<" comment may end the line.
//
// Each line's faults are reported with the file and the line (code 2):
// too few or too many columns, a status or class outside the locus, an
// allele outside the locus's alleles, one allele unknown and one known, a
// factor other than 0 or 1, a value that is not a number.

#include <string>
#include <vector>

#include "pedigree/genotype_study.h"

// `loci` as the parameter file gives them. False after a report.
bool read_linkage_ped(const std::string& file, const std::vector<locus>& loci, genotype_study& study);
