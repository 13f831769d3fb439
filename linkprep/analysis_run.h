#pragma once
// linkprep --run: the analysis of the files just written, with Debian's
// fastlink programs. Each run gets a work folder of its own, since the
// programs read and write fixed file names in the current folder; up to
// --jobs runs go at once, and the results do not depend on how many.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linkprep/run_result.h"
#include "loci/marker_map.h"
#include "support/error_reporter.h"

struct linkprep_options;
class locus_table;
class publish_set;

// The programs of a run, as paths that hold in any working directory.
struct fastlink_programs {
    std::string unknown;
    std::string analysis;
};

// Finds unknown and mlink (linkmap with --linkmap) in --program-dir or on
// PATH. Reports the first that is missing (code 1), saying that Debian's
// fastlink package provides it, and returns false.
bool find_fastlink_programs(const linkprep_options& o, fastlink_programs& programs);

// The two-point runs in an order of their own (map order), and, for a
// study's scan, runs that bring their own files: `files` writes the
// pedigree file of the trait and one marker at the path it is given and
// gives their locus table. Without `files` the runs' pedigree files are
// cut from the one just written.
struct two_point_runs {
    std::vector<std::string> markers;
    std::function<bool(const std::string& marker, const std::string& pedfile, locus_table& table)> files;
    // Where each marker lies, for the chromosome and position columns.
    std::function<std::optional<map_place>(const std::string& marker)> place;
};

// The exit code of a --run whose runs did not all succeed.
constexpr int failed_run_code = code_number(report_code::analysis_run_failed);

// Runs the analysis of the pedigree file `pedigree_file`, just written for
// `families`, and stages BASE.lods.tsv, BASE.summary.txt and the hetlod
// answer files in `outputs` beside the other outputs (in the folder of
// --output), their names added to `written`, the summary's text also to
// `summary`. With --plot the runs that succeeded are drawn, as hetlod
// draws them, into pages staged there too. Prints a line per finished run
// on standard error when there is more than one.
// Returns 0, failed_run_code when a run failed, or the code of an error
// that stopped the analysis.
int run_analysis(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                 const std::vector<run_family>& families, const std::string& pedigree_file,
                 const std::string& base, publish_set& outputs, std::vector<std::string>& written,
                 std::string& summary, const two_point_runs* two_point = nullptr);
