#pragma once
// linkprep --run: the analysis of the files just written, with Debian's
// fastlink programs: planned into units (analysis_plan), each written into
// a folder of its own (analysis_unit), executed by the local engine
// (local_engine, unit_execution), and gathered (run_gathering). Up to
// --jobs units go at once, and the results do not depend on how many.

#include <string>
#include <vector>

#include "linkprep/run_result.h"
#include "support/error_reporter.h"

struct linkprep_options;
class locus_table;
class runs_store;

// The programs of a run, as paths that hold in any working directory.
struct fastlink_programs {
    std::string unknown;
    std::string analysis;
};

// Finds unknown and mlink (linkmap with --linkmap) in --program-dir or on
// PATH. Reports the first that is missing (code 1), saying that Debian's
// fastlink package provides it, and returns false.
bool find_fastlink_programs(const linkprep_options& o, fastlink_programs& programs);

// The exit code of a --run whose runs did not all succeed.
constexpr int failed_run_code = code_number(report_code::analysis_run_failed);

// Where the analysis finds its input and puts its outputs. It runs in the
// folder where the outputs are staged (the working directory meanwhile).
struct analysis_places {
    // The pedigree file just written there for all the named loci.
    std::string pedigree_file;
    // The base of the output names, without directory.
    std::string base;
    // Absolute: the plot's file, or empty for none.
    std::string plot_path;
    // Absolute: BASE.mendel.tsv in the outputs' folder, written there when
    // Mendelian errors stop the run.
    std::string mendel_path;
};

// The analysis: the files' families checked for Mendelian errors, planned
// into units that fit fastlink, the units written into `store` (BASE.runs)
// and executed --jobs at a time, and their results gathered into
// BASE.lods.tsv, BASE.scan.tsv, BASE.summary.txt and the hetlod answer
// files, written in the working directory, their names added to
// `written`, the summary's text also to `summary`. Prints a line per
// finished run on standard error when there is more than one unit.
// Returns 0, failed_run_code when a run failed, or the code of an error
// that stopped the analysis.
int run_analysis(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                 const std::vector<run_family>& families, const analysis_places& places, runs_store& store,
                 std::vector<std::string>& written, std::string& summary);
