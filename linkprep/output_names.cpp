/*
 * Turns the options of a run into the names of its files, without writing or removing one.
 * names_of splits the output path into directory and base, and the lists are built from what it
 * gives: leaves_of_any_run holds bare names, while all_outputs joins the directory to them through
 * output_names::at. The list for one run follows its options; the list for any run leaves them
 * aside. all_outputs also takes in answer files and plot pages already in place, so its result
 * depends on the folder at the time of the call.
 */
#include "linkprep/output_names.h"

#include <set>

#include "hetlod/plot/lod_plot.h"
#include "linkprep/options.h"
#include "support/file_names.h"
#include "support/publish_set.h"

// Every form but dos counts, so a form added to script_form would be taken for a Unix one. An
// empty list of scripts gives false.
bool has_unix_script(const linkprep_options& o)
{
    for (script_form f : o.scripts)
        if (f != script_form::dos)
            return true;
    return false;
}

output_names names_of(const linkprep_options& o)
{
    output_names names;
    // The directory keeps its separator, so at() can join by plain concatenation: "out/fam" splits
    // into "out/" and "fam".
    names.directory = o.output.substr(0, last_component_start(o.output));
    names.base = o.output.substr(last_component_start(o.output));
    names.pedigree = names.base + (o.ppd_layout ? ".PPD" : ".PED");
    names.par = names.base + ".PAR";
    names.key = names.base + ".KEY";
    names.family_key = names.base + ".FAM";
    return names;
}

std::vector<std::string> leaves_of_any_run(const output_names& names)
{
    // Both layouts are named, .PPD and .PED, rather than names.pedigree: an earlier run on this
    // base may have used the other one.
    std::vector<std::string> leaves{names.base + ".PPD", names.base + ".PED", names.par,          names.family_key,
                                    names.key,           names.base + ".ppd", names.base + ".par"};
    for (script_form form : {script_form::dos, script_form::lsp, script_form::setup})
        leaves.push_back(script_file_name(names.base, form));
    for (const char* leaf : {"datafile.dat", "pedfile.dat"})
        leaves.push_back(leaf);
    for (const char* end : {".lods.tsv", ".summary.txt", ".scan.tsv", ".mendel.tsv"})
        leaves.push_back(names.base + end);
    return leaves;
}

std::vector<std::string> answer_files_in_place(const output_names& names)
{
    return numbered_files(names.directory, names.base + ".", ".hetlod");
}

namespace {

// The files of the set, without directory.
std::vector<std::string> possible_outputs(const linkprep_options& o)
{
    const output_names names = names_of(o);
    std::vector<std::string> leaves{names.pedigree, names.par, names.family_key};
    // The lower-case pair comes only with a script that reads it.
    if (has_unix_script(o)) {
        leaves.push_back(names.base + ".ppd");
        leaves.push_back(names.base + ".par");
    }
    for (script_form form : o.scripts)
        leaves.push_back(script_file_name(names.base, form));
    if (o.write_condense_key) {
        leaves.push_back(names.key);
        leaves.push_back(condense_key);
    }
    if (o.linkage_files) {
        leaves.push_back("datafile.dat");
        leaves.push_back("pedfile.dat");
    }
    return leaves;
}

// A bound above the runs of any analysis (at most 20 loci), for the names
// of the files that number them.
constexpr std::size_t most_runs = 64;

} // namespace

std::vector<std::string> all_outputs(const linkprep_options& o)
{
    const output_names names = names_of(o);
    std::vector<std::string> paths;
    for (const std::string& leaf : possible_outputs(o))
        paths.push_back(names.at(leaf));
    if (!o.run)
        return paths;
    for (const char* end : {".summary.txt", ".lods.tsv", ".scan.tsv", ".mendel.tsv", ".runs"})
        paths.push_back(names.at(names.base + end));
    // With base "fam" this gives fam.1.hetlod to fam.64.hetlod, whether or not the files exist.
    for (std::size_t r = 1; r <= most_runs; ++r)
        paths.push_back(names.at(names.base + "." + std::to_string(r) + ".hetlod"));
    // A scan may number any count of them, and the publish removes those of
    // an earlier run: every one in place is an output too.
    const std::vector<std::string> answers = answer_files_in_place(names);
    // A file in place numbered 64 or less may now be in the list twice; only the plot pages below
    // go through a set.
    paths.insert(paths.end(), answers.begin(), answers.end());
    if (!o.plot.empty()) {
        std::set<std::string> pages;
        // The number of runs is not known here and the page names are asked for by count, so the
        // names for every count up to the bound are merged.
        for (std::size_t count = 1; count <= most_runs; ++count)
            for (const std::string& page : plot_files(o.plot, count))
                pages.insert(page);
        for (const std::string& page : plot_files_in_place(o.plot))
            pages.insert(page);
        paths.insert(paths.end(), pages.begin(), pages.end());
    }
    if (!o.scan_plot.empty())
        paths.push_back(o.scan_plot);
    return paths;
}
