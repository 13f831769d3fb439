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

// The analysis in three steps, each of which can run on its own:
//
// 1. plan_units: the families of the pedigree file checked for Mendelian
//    errors, planned into units that fit fastlink, and the units written
//    into `store` (BASE.runs/units/NNNN), their folders in `folders`. With
//    --resume, units an earlier run of the same plan finished are kept.
// 2. execute_units: the units executed --jobs at a time on this machine
//    (each as execute_unit does it), a line on standard error as each run
//    ends when there is more than one unit.
// 3. collect_analysis: the units' outcomes read from their folders and
//    gathered into BASE.lods.tsv, BASE.scan.tsv, BASE.summary.txt and the
//    hetlod answer files, written in the working directory, their names
//    added to `written`, the summary's text also to `summary`.
//
// Each gives 0 or the code of an error that stopped it (after a report);
// collect_analysis gives failed_run_code when a run failed.
int plan_units(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
               const std::vector<run_family>& families, const analysis_places& places, runs_store& store,
               std::vector<std::string>& written, std::vector<std::string>& folders);
bool execute_units(const linkprep_options& o, const std::vector<std::string>& folders);
int collect_analysis(const linkprep_options& o, const std::vector<std::string>& folders,
                     const analysis_places& places, std::vector<std::string>& written, std::string& summary);

// --run: the three steps in turn.
int run_analysis(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                 const std::vector<run_family>& families, const analysis_places& places, runs_store& store,
                 std::vector<std::string>& written, std::string& summary);
