#pragma once
// linkprep --run --multipoint: the trait moved along the map of the
// markers in LINKMAP windows of adjacent markers. Each window is one work
// folder: unknown once, then linkmap once per position that the window
// scores and once with the trait off the map, which the location scores
// are measured against. A window that fastlink cannot take (it runs out of
// memory) is tried again one marker smaller, down to one marker.

#include <string>
#include <vector>

#include "linkprep/analysis_run.h"

// Runs the scan in the current directory as run_analysis does, and writes
// BASE.scan.tsv, BASE.lods.tsv and BASE.summary.txt there.
int run_multipoint(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                   const std::vector<run_family>& families, const std::string& pedigree_file,
                   const std::string& base, std::vector<std::string>& written, std::string& summary);
