#pragma once
// BASE.summary.txt and the hetlod answer files: for each run the total lod
// score at each point, its maximum, and the admixture test over the
// families, computed by hetlod's own analysis so that the two agree.

#include <optional>
#include <string>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/run_lods.h"
#include "linkprep/run_result.h"

// Whether hetlod's dialogue takes the run: at most 20 points and 50
// families.
bool fits_hetlod(const run_result& run);

// The run as hetlod reads it from the lod table: named by its number, its
// families by their words.
run_lods lods_of(const run_result& run, const std::vector<run_family>& families);

// The admixture test of a run that succeeded, as hetlod computes it.
std::optional<analysis_result> admixture_test(const run_result& run);

// The answers with which hetlod repeats the test: the number of points,
// the lod table wanted, the points, each family's lods, then the end.
std::string hetlod_answers(const run_result& run);

struct summary_input {
    std::string base;
    std::string kind; // "MLINK" or "LINKMAP"
    std::vector<run_result> runs;
    std::vector<run_family> families;
    // The answer file of each run, or empty when none was written.
    std::vector<std::string> answer_files;
};

std::string summary_text(const summary_input& input);

// BASE.scan.tsv: one row per run, under the header line.
extern const char scan_table_header[];
std::string scan_table_text(const std::vector<run_result>& runs, std::size_t families);
