#pragma once
// The files of a run plan that hand its units to the engines that run them:
// commands.txt (one shell command per unit, for GNU parallel and for the
// job array), slurm.sbatch (a Slurm job array over those lines) and
// README.txt (how to run and collect). Pure texts over the plan's paths, so
// that the engines, not linkprep, decide where and when units run.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct engine_plan {
    // Absolute paths: a job starts in a bare environment and in a folder of
    // its own, and may run on another machine that sees the same files.
    std::string linkprep;
    std::string plan_dir;
    // The fastlink folder given with --program-dir, or empty for PATH.
    std::string program_dir;
    // The units' folders, in unit order; line i of commands.txt runs unit i.
    std::vector<std::string> units;
    // At most this many array tasks at once (sbatch's %K).
    std::size_t throttle = 1;
    // What --collect writes by default, as the user gave it with -o.
    std::string base;
};

// The first of the plan's paths that a line of commands.txt cannot carry (a
// line feed, a carriage return or another control byte), or nullptr.
const std::string* unfit_engine_path(const engine_plan& plan);

// `word` as one word for a POSIX shell: as it is when every character is
// plain, otherwise in single quotes.
std::string shell_word(std::string_view word);

// The command that runs `unit`: linkprep, the fastlink folder when there is
// one, --execute and the unit's folder.
std::string execute_command(const engine_plan& plan, const std::string& unit);

std::string commands_text(const engine_plan& plan);
std::string slurm_script_text(const engine_plan& plan);
std::string plan_readme_text(const engine_plan& plan);

// collect.txt: what --collect needs beside the units. --plan writes it
// last, so that a plan cut short is never collected.
struct plan_record {
    std::string linkprep;
    std::string program_dir;
    // Absolute: where --collect writes without -o.
    std::string base;
    // "all-loci", "two-point" or "linkmap".
    std::string kind;
    // As given to --plan, and absolute; both empty for no plot.
    std::string plot;
    std::string plot_path;
    std::size_t units = 0;
};

inline constexpr char plan_record_file[] = "collect.txt";

std::string plan_record_text(const plan_record& record);
// False when the text is not a plan record.
bool read_plan_record(std::string_view text, plan_record& record);

// Task ids above this many are refused by a Slurm of default settings
// (MaxArraySize 1001); a larger plan is submitted in pieces.
constexpr std::size_t slurm_default_array_limit = 1000;
