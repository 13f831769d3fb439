#pragma once
// The write step of a run: every family read, prepared and written in
// turn, then the parameter file, the copies, the scripts, the LINKAGE
// files and the keys, all staged in one publish set and put in place
// together with the removal of an earlier run's files that this run does
// not write.

#include <functional>
#include <string>
#include <vector>

#include "linkprep/family_preparer.h"
#include "support/error_reporter.h"

struct linkprep_options;
class family_source;
class family_drawings;
class publish_set;

struct written_outputs {
    // The final paths, in the order they were written.
    std::vector<std::string> files;
    family_counts counts;
};

// Refuses (code 1) a run any of whose outputs (the set, the analysis
// files, the plot pages) would replace the records file or the library, by
// name or as the same file; 0 when none would.
int refuse_replacing_inputs(const linkprep_options& o);

// Reports what is wrong with the locus names for the table: each name
// not in it or named twice, then too few or too many loci, or a wrong
// number of recombination fractions. 0 or the code of the first.
int check_names(const linkprep_options& o, const locus_table& table);

// A step after the others that stages files of its own in `set` and adds
// their names (without directory) to `leaves`; `pedigree_file` is the
// staged pedigree file. It gives 0, the code of a failure, or
// published_failure_code: a failure whose files, and all the others, are
// still published.
using extra_outputs =
    std::function<int(publish_set& set, const std::string& pedigree_file, std::vector<std::string>& leaves)>;
inline constexpr int published_failure_code = code_number(report_code::analysis_run_failed);

// 0 when everything was written and published, else the code to end with;
// a failed run leaves the files in place as they were.
// With `drawings`, each family is drawn once it has been written, and the
// drawings are published with the other files.
int write_outputs(const linkprep_options& o, family_source& records, family_preparer& preparer,
                  written_outputs& written, const extra_outputs& extra = {}, family_drawings* drawings = nullptr);
