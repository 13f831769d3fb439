#pragma once
// The plan of an analysis: the fastlink runs it asks for, each cut into
// batches of whole families that fit the programs, as a list of units. A
// unit is one run of unknown and then mlink or linkmap. The plan is made
// from plain tables (the families with their sizes, the loci, the options)
// and touches no file, so that planning, executing a unit and gathering
// the results stay apart and each is tested alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "linkprep/linkage_files.h"
#include "linkprep/run_inputs.h"

enum class unit_kind { mlink, linkmap };

// The programs' limits. The defaults are those of Debian's fastlink.
struct plan_limits {
    std::size_t max_pedigrees = 150;
    std::size_t max_persons = 1000;
    std::size_t max_loci = 8;
    int max_alleles = 25;
};

// A family of the pedigree file, in file order.
struct plan_family {
    int32_t pedigree = 0;
    std::string word;
    // Its lines in the pedigree file: loop breakers count twice.
    std::size_t persons = 0;
};

// A locus of the analysis, in analysis order.
struct plan_locus {
    std::string name;
    int alleles = 0;
    // Condensed within each family, so its count in the library is no limit.
    bool condensed = false;
};

// What is asked for: the kind of analysis and its points.
struct plan_request {
    enum class analysis { all_loci, two_point, linkmap } kind = analysis::all_loci;
    mlink_trailer mlink;
    std::vector<float> map_thetas;
    double ratio = 1.0;
    plan_limits limits;
};

// One run of the analysis over all families, before batching.
struct planned_run {
    int number = 0;
    unit_kind kind = unit_kind::mlink;
    // As the summary shows them; for LINKMAP the moving locus in [ ].
    std::string shown;
    // The loci of the run's files, in their order, which names unknown's
    // numbers in messages.
    std::vector<std::string> loci;
    // Indices into the analysis loci: the pedigree columns the run keeps.
    std::vector<int> keep;
    mlink_trailer mlink;
    linkmap_trailer linkmap;
    // LINKMAP: the printed fraction that moves, and where locus 1 stands.
    int varied = 0;
    int position = 0;
};

// Whole families, consecutive in file order.
struct family_batch {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t persons = 0;
};

struct planned_unit {
    // From 1, run by run and batch by batch within a run.
    int number = 0;
    std::size_t run = 0;
    std::size_t batch = 0;
};

struct analysis_plan {
    std::vector<planned_run> runs;
    std::vector<family_batch> batches;
    std::vector<planned_unit> units;
};

// Why a plan cannot be made.
enum class plan_refusal { none, too_many_loci, too_many_alleles, family_too_large };

// A refusal, with the reason and what to do in `message` (no line feed),
// when a run has more loci than the programs take, a locus that is not
// condensed has more alleles, or a family is larger than the person limit.
plan_refusal plan_analysis(const plan_request& request, const std::vector<plan_locus>& loci,
                           const std::vector<plan_family>& families, analysis_plan& plan, std::string& message);

// Consecutive whole families, each batch within the limits; false with the
// family in `message` when one alone is larger than the person limit.
bool batch_families(const std::vector<plan_family>& families, const plan_limits& limits,
                    std::vector<family_batch>& batches, std::string& message);
