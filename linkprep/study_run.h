#pragma once
// A run from a study (a LINKAGE pedigree file or a PLINK text set): the
// study read, the named loci checked against it, and the families and the
// locus table of those loci made ready for the writers. A two-point scan
// of the trait against every marker writes the trait alone into BASE.PPD
// and gives each run its own pedigree file, made from the study's columns,
// so that no file ever holds more loci than a run needs.

#include <memory>
#include <string>
#include <vector>

#include "linkprep/analysis_run.h"
#include "linkprep/family_preparer.h"
#include "linkprep/study_input.h"
#include "pedigree/study_families.h"

struct linkprep_options;
class publish_set;

// How a study's files mark a loop breaker, for the message of a loop that no
// breaker cuts.
inline constexpr char study_breaker_mark[] = "give --loop-breaker FAMILY/PERSON for it (once for each loop)";

class study_run {
public:
    // 0 to go on, listed_code when the loci were listed and the run is
    // over, else the code to end with after a report. May set the loci,
    // the scan and the files of `o`.
    static constexpr int listed_code = -1;
    int prepare(linkprep_options& o);

    family_source& families() { return *families_; }
    family_preparer& preparer() { return *preparer_; }
    const two_point_runs* two_point() const { return has_runs_ ? &runs_ : nullptr; }
    // The summary's line on the allele frequencies.
    std::string frequencies_line() const { return "Allele frequencies: " + in_.frequencies + "\n"; }

    // After the other files and the runs, staged in the set as `target`:
    // the keys of the markers that a scan's runs condensed join BASE.KEY,
    // in run order, and the key names the alleles as the study's files do.
    int write_keys(publish_set& set, const std::string& target, std::vector<std::string>& leaves) const;

private:
    int choose(linkprep_options& o, std::vector<std::size_t>& chosen);
    bool write_run_files(std::size_t trait, const std::string& marker, const std::string& path,
                         locus_table& table);

    study_input in_;
    std::unique_ptr<study_families> families_;
    std::unique_ptr<family_preparer> preparer_;
    two_point_runs runs_;
    bool has_runs_ = false;
    bool write_key_ = true;
    std::string scan_key_;
};

// For records with --map: the two-point runs in map order, with their
// places. False after a report (a marker with no position).
bool records_map_runs(const linkprep_options& o, marker_map& map, two_point_runs& runs);
