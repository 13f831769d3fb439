#pragma once
// The study inputs of linkprep: a LINKAGE pedigree file with its
// parameter file, or a PLINK text set with the trait's model and its
// allele frequencies, and the map of either.

#include <cstddef>
#include <string>
#include <vector>

#include "loci/locus_table.h"
#include "loci/marker_map.h"
#include "pedigree/genotype_study.h"

struct linkprep_options;

struct study_input {
    genotype_study study;
    // --map, or else the PLINK set's own map; `have_map` when either.
    marker_map map;
    bool have_map = false;
    // The parameter file's sex-linked flag.
    bool sex_linked = false;
    // Where the allele frequencies came from, for the summary.
    std::string frequencies;
};

// Reads the study that the options name. False after a report (code 2
// for the files' faults, each with the file and line).
bool read_study_input(const linkprep_options& o, study_input& in);

// The locus table of the chosen loci: slot k holds chosen locus k.
locus_table table_of(const genotype_study& study, const std::vector<std::size_t>& chosen);

// One line per locus, as the records' table lists them: allele count
// (A for affection, Q quantitative), name, description.
void list_study_loci(const genotype_study& study, std::FILE* stream);
