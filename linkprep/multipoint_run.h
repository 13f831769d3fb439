#pragma once
// linkprep --run --multipoint: the trait moved along the map of the
// markers in LINKMAP windows of adjacent markers. Every point of a window
// (each position it scores, and the trait off the map, which location
// scores are measured against) is one LINKMAP run of the window's loci,
// and each run is cut into the plan's batches of whole families, one unit
// each in BASE.runs, so that batching and --resume hold as for any run. A
// window that fastlink cannot take (it runs out of memory) is tried again
// one marker smaller, down to one marker.

#include <string>
#include <vector>

#include "linkprep/analysis_run.h"

// Runs the scan as run_analysis does, and writes BASE.scan.tsv,
// BASE.lods.tsv and BASE.summary.txt, staged in places.outputs.
int run_multipoint(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                   const std::vector<run_family>& families, const analysis_places& places, runs_store& store,
                   std::vector<std::string>& written, std::string& summary);
