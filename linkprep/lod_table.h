#pragma once
// BASE.lods.tsv: one row per family per point of every run that succeeded,
// in run order, then family order, then point order, under one header line.

#include <cstdio>
#include <string>
#include <vector>

#include "linkprep/run_result.h"

// The header line of the table, ended by a line feed.
extern const char lod_table_header[];

std::string lod_table_text(const std::vector<run_result>& runs, const std::vector<run_family>& families);
// With a map, every row also gives the chromosome and the position of the
// run's marker, in two columns after the others.
std::string lod_table_text(const std::vector<run_result>& runs, const std::vector<run_family>& families,
                           bool with_map);
// The same written to `out` run by run, for a scan whose table is larger
// than memory should hold at once; false when a write failed.
bool write_lod_table(std::FILE* out, const std::vector<run_result>& runs, const std::vector<run_family>& families,
                     bool with_map);

// A lod score as the table, the summary and the answer files write it.
std::string lod_text(double lod);
// A recombination fraction as they write it.
std::string theta_text(double theta);
