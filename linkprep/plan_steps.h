#pragma once
// The steps of --run apart, for engines that run the units elsewhere (GNU
// parallel, a Slurm job array): --plan writes the units and the files that
// hand them over, --execute runs one unit, --collect gathers the units'
// results into the outputs of --run. Each step is the code --run goes
// through (plan_units, execute_unit, collect_analysis), so the outputs
// cannot differ from --run's.

#include <string>
#include <vector>

#include "linkprep/engine_files.h"
#include "linkprep/run_result.h"

struct linkprep_options;
struct fastlink_programs;
struct analysis_places;
class locus_table;
class runs_store;

// `path` absolute, without "." or ".." steps nor a final slash.
std::string absolute_folder(const std::string& path);

// Before anything is written, from the user's folder: --plan's folder made
// absolute, and the paths the plan's commands name (this program, the
// fastlink folder, the base) in `record`. Refuses (code 1) paths that a
// line of commands.txt cannot carry. 0 when the plan may go on.
int prepare_plan(linkprep_options& o, plan_record& record);

// --plan's analysis step, where --run's would run (in the staging folder):
// the units planned, checked and written into `store`, which is the plan's
// folder, then logs/, commands.txt, slurm.sbatch, README.txt and, last,
// collect.txt (`record` completed). `summary` tells where the plan is. 0
// or the code to end with.
int plan_for_engines(const linkprep_options& o, plan_record& record, const fastlink_programs& programs,
                     const locus_table& table, const std::vector<run_family>& families,
                     const analysis_places& places, runs_store& store, std::vector<std::string>& written,
                     std::string& summary);

// linkprep --execute UNIT: 0 when the unit holds its result, 4 when it
// failed, else the code of the error reported.
int execute_plan_unit(const linkprep_options& o);

// linkprep --collect DIR: the outputs of --run written whole, or nothing.
// 0, 4 when a unit failed (the outputs written, as --run writes them), 6
// when units have no result yet (written only with --partial), or the code
// of the error reported.
int collect_plan(linkprep_options& o);
