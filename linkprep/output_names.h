#pragma once
// The names of a run's outputs: the files of the set this run writes, every
// file that a run with these options may write (for the check against the
// inputs), and the files of an earlier run on the same base that this run
// does not write (removed when it publishes).

#include <string>
#include <vector>

struct linkprep_options;

inline constexpr char condense_key[] = "CONDENSE.KEY";

struct output_names {
    std::string directory;  // of the base, with its separator; empty for the current one
    std::string base;       // the base without its directory
    std::string pedigree;   // BASE.PPD or BASE.PED
    std::string par;        // BASE.PAR
    std::string key;        // BASE.KEY
    std::string family_key; // BASE.FAM
    std::string at(const std::string& leaf) const { return directory + leaf; }
};

output_names names_of(const linkprep_options& o);

// With a script that the Unix shell runs, which reads BASE.ppd and BASE.par.
bool has_unix_script(const linkprep_options& o);

// Every file a run with these options may write, directory and all: the
// set, and with --run the summary, the lod table, the answer files and the
// plot pages, for any number of runs.
std::vector<std::string> all_outputs(const linkprep_options& o);

// The names, without directory, that some run on this base writes, apart
// from CONDENSE.KEY, which every run adds to.
std::vector<std::string> leaves_of_any_run(const output_names& names);

// The BASE.N.hetlod files in the folder of the outputs.
std::vector<std::string> answer_files_in_place(const output_names& names);
