#pragma once
// The Mendelian check of a --run over the pedigree file it has written:
// the families read from the pointer-layout lines, the findings as the
// table BASE.mendel.tsv, and the data with the findings' loci wiped.

#include <string>
#include <string_view>
#include <vector>

#include "linkprep/run_inputs.h"
#include "pedigree/mendel_check.h"

// The families of the pedigree text, one genotype column per locus of
// `widths` (the fields of each analysis locus); a locus that is not
// `checked` gets untyped genotypes.
std::vector<mendel_family> mendel_families(const std::vector<pedigree_block>& blocks,
                                           const std::vector<int>& widths, const std::vector<bool>& checked);

// The table: "family pedigree person locus problem", one row per finding.
extern const char mendel_table_header[];
std::string mendel_table_text(const std::vector<mendel_finding>& findings,
                              const std::vector<mendel_family>& families, const std::vector<std::string>& loci);

// One line per finding, for messages: "family F (pedigree N), person P,
// locus L: what".
std::string mendel_finding_text(const mendel_finding& finding, const std::vector<mendel_family>& families,
                                const std::vector<std::string>& loci);

// The pedigree text with each finding's locus set to unknown (allele 0) in
// every person of its nuclear family; every other byte as it was.
std::string wiped_pedigree(const std::vector<pedigree_block>& blocks, const std::vector<int>& widths,
                           const std::vector<mendel_finding>& findings);
