#pragma once
// A unit of an analysis in a folder of its own: everything one execution
// needs, and what the execution left. The folder is self-contained, so it
// can be executed on another machine and collected later:
//
//   unit.txt      the description: number, run, batch, kind, loci, how
//                 the run is shown, LINKMAP's moving fraction, pedigrees
//                 and family words, the programs, the time limit and the
//                 key; enough to execute the unit, and, with the others,
//                 to gather the analysis
//   datafile.dat  the data file of the run's loci
//   pedfile.dat   the batch's families in the pointer layout
//   result.txt    once it succeeded: "key" and the program's outfile.dat
//   failure.txt   once it failed: "key", the program and why
//
// The key is a hash of the input files, the kind and the programs, so a
// result is kept only for the inputs it was made from.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "linkprep/analysis_plan.h"
#include "linkprep/run_result.h"

struct unit_description {
    int number = 0;
    int run = 0;
    int batch = 0;
    unit_kind kind = unit_kind::mlink;
    std::vector<std::string> loci;
    // The run as the summary shows it, and LINKMAP's printed fraction that
    // moves.
    std::string shown;
    int varied = 0;
    // The batch's families: pedigree numbers and words, in file order.
    std::vector<int32_t> pedigrees;
    std::vector<std::string> families;
    // Absolute paths of unknown and of mlink or linkmap.
    std::string unknown;
    std::string program;
    // Seconds for the whole unit; 0 is no limit.
    long timeout = 0;
    std::string key;
    // With a map: where the run's marker lies (empty without one).
    std::string chromosome;
    std::string position;
};

struct unit_files {
    std::string datafile;
    std::string pedfile;
};

// What one execution of a unit gave.
struct unit_outcome {
    bool ok = false;
    // The program that failed, its name alone.
    std::string program;
    // The pedigree that unknown found wrong; 0 for none.
    int32_t pedigree = 0;
    // Why it failed, on one line.
    std::string message;
    // mlink's or linkmap's outfile.dat.
    std::string outfile;
    double seconds = 0.0;
};

// The names of the files of a unit folder.
inline constexpr char unit_description_file[] = "unit.txt";
inline constexpr char unit_result_file[] = "result.txt";
inline constexpr char unit_failure_file[] = "failure.txt";

// The key of a unit's inputs.
std::string unit_key(const unit_description& d, const unit_files& files);

std::string description_text(const unit_description& d);
// False with "NAME:LINE: ..." in `message` when the text is not a description.
bool read_description(std::string_view text, const std::string& name, unit_description& d, std::string& message);

std::string result_text(const std::string& key, const unit_outcome& outcome);
std::string failure_text(const std::string& key, const unit_outcome& outcome);
// The outcome that a result or failure text holds, when it is for `key`;
// false for another key or a text out of shape.
bool read_outcome(std::string_view text, const std::string& key, bool result, unit_outcome& outcome);

// The plan and the families that a set of units was made from, rebuilt
// from their descriptions, so that units gathered anywhere give the same
// analysis. False with the reason in `message` when they do not make one
// whole plan: a run or batch missing, or batches that differ between runs.
bool plan_of_units(std::vector<unit_description> units, analysis_plan& plan, std::vector<run_family>& families,
                   std::string& message);

// The files of one unit: the run's data file, and the batch's families
// cut to the run's loci. `families` are the pedigree file's families (see
// family_blocks), `widths` the fields of every analysis locus.
bool make_unit_files(const planned_run& run, const family_batch& batch,
                     const std::vector<std::string_view>& families, const std::vector<int>& widths,
                     const std::string& datafile, unit_files& files, std::string& message);

// The description of unit `number`, batch `batch` (from 1) of `run`, run
// by `programs` ({unknown, mlink or linkmap}) within `timeout` seconds, but
// for its families and its key.
unit_description describe_unit(const planned_run& run, int number, int batch,
                               const std::pair<std::string, std::string>& programs, long timeout);

// True when `folder` holds a result for the unit of `key`.
bool holds_result(const std::string& folder, const std::string& key);

// Writes the unit into `folder` (made when missing): the input files, then
// the description, its key set. A folder that already holds a result for
// the same key is left as it is, so that a resumed analysis keeps it.
// False after a report (code 2).
bool write_unit(const std::string& folder, unit_description& d, const unit_files& files);

// Reads the description of the unit in `folder`; false after a report.
bool load_unit(const std::string& folder, unit_description& d);

// The outcome the folder holds for its key: its result, its failure, or
// none (false) when it has not been executed.
bool read_unit_outcome(const std::string& folder, const unit_description& d, unit_outcome& outcome);

// Writes `text` to `path` whole or not at all: a temporary file beside it,
// renamed over it. `durable`: on disk before the rename, so that a machine
// that stops leaves no name on a file cut short. False with errno set.
bool write_whole(const std::string& path, std::string_view text, bool durable = false);
bool read_whole(const std::string& path, std::string& text);
