#pragma once
// The loci of a PLINK text set: the trait from its model, and each
// marker's allele frequencies, counted in the persons or read from a
// PLINK .frq file. A marker with more alleles than fastlink takes is
// marked to be condensed within each family, as a library locus marked
// CONDENSE is.

#include <string>
#include <unordered_map>
#include <vector>

#include "loci/locus.h"

// The most alleles that fastlink's programs take at a locus.
constexpr int fastlink_max_alleles = 25;
// The codes a condensed locus keeps within a family.
constexpr int condensed_codes = 4;

// The character that stands for allele `index` (from 0) of a study's
// locus in a marker entry: 1-9, a-z, then A-Z, 61 in all.
char study_allele_character(int index);
// The index that a character stands for, or -1.
int study_allele_index(char c);

struct trait_model {
    double frequency = 0.0;
    double penetrances[3] = {0, 0, 0};
};

// An affection locus of two alleles (normal, disease) and one liability
// class.
locus trait_locus(const std::string& name, const trait_model& model);

// A numbered-allele locus with these frequencies, one per allele, named
// as the study names its alleles; condensed beyond fastlink's alleles.
locus marker_locus(const std::string& name, const std::vector<double>& frequencies);

// Each allele's share of `alleles` (pairs, 0 unknown, values 1..count)
// counted in the persons whose `counted` flag is set.
std::vector<double> counted_frequencies(const std::vector<uint16_t>& alleles, const std::vector<bool>& counted,
                                        int count);

// One line of a PLINK .frq file: the minor allele, the major one, and the
// minor allele's frequency.
struct frq_entry {
    std::string minor;
    std::string major;
    double minor_frequency = 0.0;
    int64_t line = 0;
};

// Reads CHR SNP A1 A2 MAF NCHROBS after a header line; reports (code 2,
// with the file and line) a short line, a frequency that is not one, a
// marker named twice.
bool read_frq_file(const std::string& file, std::unordered_map<std::string, frq_entry>& entries);
