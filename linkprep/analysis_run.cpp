/*
 * Carries an analysis from loci and families to finished output files, by way of unit folders on
 * disk. plan_units checks the genotypes, plans the runs and writes a folder for each unit;
 * execute_units runs those folders; collect_analysis reads their outcomes and stages tables,
 * summary and plots. The last two steps receive just the folder names and rebuild the plan from
 * the unit descriptions stored there, so they must follow plan_units in that order. Multipoint
 * requests leave this path at the start of run_analysis. Where a function returns int, 0 means go
 * on and other values are the code to end with, and `written` collects the leaf names of staged
 * outputs along the way.
 */
#include "linkprep/analysis_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

#include "hetlod/plot/lod_plot.h"
#include "linkprep/analysis_plan.h"
#include "linkprep/analysis_unit.h"
#include "linkprep/linkage_files.h"
#include "linkprep/local_engine.h"
#include "linkprep/lod_table.h"
#include "linkprep/mendel_findings.h"
#include "linkprep/multipoint_run.h"
#include "linkprep/options.h"
#include "linkprep/run_gathering.h"
#include "linkprep/run_inputs.h"
#include "linkprep/run_reporting.h"
#include "linkprep/run_summary.h"
#include "linkprep/runs_store.h"
#include "linkprep/scan_figures.h"
#include "loci/locus_table.h"
#include "loci/par_writer.h"
#include "support/content_key.h"
#include "support/error_reporter.h"
#include "support/parallel_for.h"
#include "support/publish_set.h"

namespace {

// A regular file is required because directories usually carry the execute bit too and would pass
// access alone. stat follows symbolic links, so a link to a program counts as the program.
bool executable(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's absolute path, or empty: the runs start it from their own
// folders, where a relative name would not hold.
std::string locate(const std::string& name, const std::string& program_dir)
{
    std::error_code ignored;
    // A given folder is the sole place searched. If the program is not there the result is empty,
    // without falling back to PATH, so a run cannot start another copy than the one asked for.
    if (!program_dir.empty()) {
        std::string path = program_dir + "/" + name;
        return executable(path) ? std::filesystem::absolute(path, ignored).string() : std::string();
    }
    const char* search = std::getenv("PATH");
    // An unset PATH is handled as an empty one, which the loop below reads as a single empty
    // entry, that is, the current folder.
    std::string_view rest = search != nullptr ? search : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty PATH entry means the current folder. With "/usr/bin::/opt" the loop tries
        // /usr/bin, then ".", then /opt, and the first executable match wins.
        std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (executable(path))
            return std::filesystem::absolute(path, ignored).string();
        // No colon means that the entry just tried was the last one. This test has to come before
        // remove_prefix, since npos + 1 wraps to 0 and the loop would try the same entry for ever.
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// True only when opening, writing and closing all succeeded. An existing file is emptied first,
// and binary mode keeps line feeds as they are.
bool write_text(const std::string& name, const std::string& text)
{
    errno = 0;
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the state is tested, because buffered text may reach the disk only now and a
    // full disk would otherwise go unnoticed.
    out.close();
    return static_cast<bool>(out);
}

// Two decimals, so 3.14159 becomes "3.14".
std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

unsigned jobs_of(const linkprep_options& o)
{
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    return o.jobs > 0 ? static_cast<unsigned>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
}

plan_request request_of(const linkprep_options& o)
{
    plan_request r;
    // Kinds other than two-point and LINKMAP fall through to all_loci. Multipoint would as well,
    // but run_analysis hands it to run_multipoint before a plan is requested.
    r.kind = o.run_kind == analysis_kind::two_point ? plan_request::analysis::two_point
             : o.run_kind == analysis_kind::linkmap ? plan_request::analysis::linkmap
                                                    : plan_request::analysis::all_loci;
    // The values are given by position, in the order of the trailer's fields. The same o.thetas
    // also serves as the LINKMAP thetas on the next line; the kind decides which of the two
    // matters.
    r.mlink = {o.theta_start, o.thetas, o.theta_increment, o.theta_stop};
    r.map_thetas = o.thetas;
    r.ratio = o.ratio;
    // Just these two limits come from the options. The limits on loci and alleles keep the
    // defaults of plan_limits, 8 and 25.
    r.limits.max_pedigrees = static_cast<std::size_t>(o.max_pedigrees);
    r.limits.max_persons = static_cast<std::size_t>(o.max_persons);
    return r;
}

// The first locus of that name, or null when the table has none, so callers test the result before
// use. The pointer leads into the table and holds only while the table's loci stay unchanged.
const locus* find_locus(const locus_table& table, const std::string& name)
{
    for (int16_t i = 0; i < table.in_use(); ++i)
        if (table.loci[static_cast<std::size_t>(i)].locus_name == name)
            return &table.loci[static_cast<std::size_t>(i)];
    return nullptr;
}

// The loci of the analysis: those named, or with a study's scan the trait
// and every marker, each run bringing its own files.
std::vector<std::string> analysis_loci(const linkprep_options& o, const analysis_places& places)
{
    std::vector<std::string> loci = o.loci;
    if (places.two_point != nullptr && places.two_point->files) {
        // Keeps the first named locus, the trait, and drops the others before the markers are
        // added. With loci {T, A} and markers {A, B, C} the result is {T, A, B, C}, and A is not
        // listed twice. An empty list stays empty.
        loci.resize(std::min<std::size_t>(1, loci.size()));
        loci.insert(loci.end(), places.two_point->markers.begin(), places.two_point->markers.end());
    }
    return loci;
}

std::vector<plan_locus> plan_loci(const std::vector<std::string>& names, const locus_table& table)
{
    std::vector<plan_locus> loci;
    for (const std::string& name : names) {
        const locus* l = find_locus(table, name);
        // A name that the table lacks is entered with 0 alleles, a count that no allele limit can
        // refuse. In a scan a marker's real table comes later, with the files of its own run.
        loci.push_back({name, l != nullptr ? l->allele_count : 0, l != nullptr && l->condense != 0});
    }
    return loci;
}

// What the analysis works on: the pedigree file's families beside the
// records' numbers and words.
struct analysis_data {
    // The text that the other two fields are derived from. read_families must run again whenever
    // it changes, or blocks and families describe the old text.
    std::string pedigree;
    std::vector<pedigree_block> blocks;
    std::vector<plan_family> families;
};

// Expects data.pedigree to be filled and derives the rest from it. Blocks and records are matched
// by position: number and line count come from the file, the word from the record. Just the number
// of families is compared, so both sides must already be in the same order.
bool read_families(const std::string& pedigree_file, const std::vector<run_family>& families, analysis_data& data)
{
    data.blocks = family_blocks(data.pedigree);
    if (data.blocks.size() != families.size())
        return reporter.fail(report_code::bad_input, "linkprep: %s holds %zu families, and the records %zu\n",
                             pedigree_file.c_str(), data.blocks.size(), families.size());
    // wipe_findings calls this a second time on the same data; without the clear each family would
    // be listed twice and the batches would be wrong.
    data.families.clear();
    for (std::size_t f = 0; f < families.size(); ++f)
        data.families.push_back({data.blocks[f].pedigree, families[f].word, data.blocks[f].persons});
    return true;
}

// Too many loci is a matter of what was asked for and gives bad_request. Too many alleles or too
// large a family lies in the data and gives bad_input.
int refused(plan_refusal refusal, const std::string& message)
{
    const report_code code =
        refusal == plan_refusal::too_many_loci ? report_code::bad_request : report_code::bad_input;
    return reporter.fail_with_code(code, "linkprep: %s; nothing was run\n", message.c_str());
}

// The families as the Mendelian check takes them: every locus of the
// analysis, those with numbered alleles checked.
std::vector<mendel_family> mendel_input(const linkprep_options& o, const locus_table& table,
                                        const std::vector<run_family>& families, const analysis_data& data,
                                        std::vector<int>& alleles)
{
    // `checked` and `alleles` run parallel to o.loci. A locus that is missing or has no numbered
    // alleles gets false and 0. `alleles` is appended to, so the caller must pass it empty.
    std::vector<bool> checked;
    for (const std::string& name : o.loci) {
        const locus* l = find_locus(table, name);
        checked.push_back(l != nullptr && l->type == numbered_alleles);
        alleles.push_back(checked.back() ? l->allele_count : 0);
    }
    std::vector<mendel_family> out = mendel_families(data.blocks, phenotype_widths(table, o.loci), checked);
    // Replaces the names with the words of the records, by position. This relies on read_families
    // having found as many blocks as records.
    for (std::size_t f = 0; f < families.size(); ++f)
        out[f].word = families[f].word;
    return out;
}

void print_findings(const std::vector<mendel_finding>& findings, const std::vector<mendel_family>& families,
                    const std::vector<std::string>& loci)
{
    // The messages list the first five findings and count the others: eight findings give five
    // lines and "and 3 more". The table file holds them all.
    constexpr std::size_t shown = 5;
    std::fprintf(stderr, "linkprep: %zu Mendelian %s in the families:\n", findings.size(),
                 findings.size() == 1 ? "error" : "errors");
    for (std::size_t i = 0; i < findings.size() && i < shown; ++i)
        std::fprintf(stderr, "  %s\n", mendel_finding_text(findings[i], families, loci).c_str());
    if (findings.size() > shown)
        std::fprintf(stderr, "  and %zu more\n", findings.size() - shown);
}

// --wipe-inconsistent: a note per nuclear family and locus wiped, and the
// pedigree files written show the data the programs run on.
int wipe_findings(const linkprep_options& o, const locus_table& table, const std::vector<run_family>& families,
                  const analysis_places& places, const std::vector<mendel_finding>& findings,
                  const std::vector<mendel_family>& checked, analysis_data& data,
                  const std::vector<std::string>& written)
{
    // Two children of one couple can each give a finding at the same locus, but the wipe covers
    // the whole nuclear family there. The set of family, locus, father and mother makes that one
    // note instead of two.
    std::set<std::tuple<std::size_t, std::size_t, int, int>> noted;
    for (const mendel_finding& f : findings) {
        const mendel_family& family = checked[f.family];
        if (noted.insert({f.family, f.locus, f.father, f.mother}).second)
            std::fprintf(stderr,
                         "linkprep: locus %s set to unknown in the nuclear family of %s and %s (family %s)\n",
                         o.loci[f.locus].c_str(), family.persons[static_cast<std::size_t>(f.father)].name.c_str(),
                         family.persons[static_cast<std::size_t>(f.mother)].name.c_str(), family.word.c_str());
    }
    data.pedigree = wiped_pedigree(data.blocks, phenotype_widths(table, o.loci), findings);
    // The blocks still describe the text before the wipe, and the units are cut from the blocks,
    // so they must be made again from the new text.
    if (!read_families(places.pedigree_file, families, data))
        return reporter.last_code();
    // plan_units reads the pedigree from this file, so a wipe kept only in memory would be lost to
    // a call that comes after check_before_runs.
    if (!write_text(places.pedigree_file, data.pedigree))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s\n",
                                       places.pedigree_file.c_str());
    // These copies may have been staged before the check. They are rewritten only if they are
    // listed in `written` and have a staged file, so that what is published agrees with what was
    // run. Their names are already in the list and are not added again.
    for (const std::string& leaf : {std::string("pedfile.dat"), places.base + ".ppd"}) {
        const std::string staged = places.outputs->staged_file(places.directory + leaf);
        if (std::find(written.begin(), written.end(), leaf) != written.end() && !staged.empty() &&
            !write_text(staged, data.pedigree))
            return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", leaf.c_str());
    }
    return 0;
}

// Every family at every codominant locus of the analysis, before any run.
// 0 when the data may go on (wiped with --wipe-inconsistent), else the code.
int check_mendel_errors(const linkprep_options& o, const locus_table& table,
                        const std::vector<run_family>& families, const analysis_places& places,
                        analysis_data& data, std::vector<std::string>& written)
{
    // Filled by mendel_input along with the families; check_mendel needs the two to agree locus by
    // locus.
    std::vector<int> alleles;
    const std::vector<mendel_family> checked = mendel_input(o, table, families, data, alleles);
    const std::vector<mendel_finding> findings = check_mendel(checked, alleles);
    if (findings.empty())
        return 0;
    print_findings(findings, checked, o.loci);
    // Made before any wiping, so the table records the genotypes' errors as they were found, and
    // both outcomes below can use it.
    const std::string table_text = mendel_table_text(findings, checked, o.loci);
    if (!o.wipe_inconsistent) {
        // Here the analysis ends, so the table goes straight to mendel_path and not through the
        // staged outputs. In the wiped case further down it is staged and listed in `written` like
        // the other results.
        if (!write_whole(places.mendel_path, table_text))
            return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n",
                                           places.mendel_path.c_str(), std::strerror(errno));
        return reporter.fail_with_code(report_code::bad_input,
                                       "linkprep: nothing was run; every finding is in %s. Mend the genotypes, or "
                                       "give --wipe-inconsistent to set them to unknown\n",
                                       places.mendel_path.c_str());
    }
    // `findings` refers to persons by index into `checked`, so both are passed on together, while
    // `data` is replaced inside the call.
    if (int code = wipe_findings(o, table, families, places, findings, checked, data, written))
        return code;
    const std::string leaf = places.base + ".mendel.tsv";
    if (!places.outputs->write(places.directory + leaf, table_text))
        return reporter.fail_with_code(report_code::file_error, "%s\n", places.outputs->error().c_str());
    written.push_back(leaf);
    return 0;
}

// The data file of a run, made from the parameter file of its loci, in memory.
bool run_datafile(const locus_table& table, const planned_run& run, std::string& datafile)
{
    std::string par;
    // A nonzero last_code stops the run even if par_text returned true, so a parameter file made
    // in spite of a reported error is not used.
    if (!par_text(table, run.loci, "the parameter file of run " + std::to_string(run.number), par) ||
        reporter.last_code() != 0)
        return false;
    datafile = run.kind == unit_kind::mlink ? mlink_datafile(par, run.mlink) : linkmap_datafile(par, run.linkmap);
    // An empty text is how both makers signal failure here; it must not go on into a unit's files.
    if (datafile.empty())
        return reporter.fail(report_code::file_error, "Could not make the data file of run %d\n", run.number);
    return true;
}

// A study's two-point run: the trait and its marker in files of their own,
// made from the study, checked for Mendelian errors as the others are.
struct own_run {
    // Filled by own_run_files at the first batch of a run and reused for the run's later batches,
    // until the next run overwrites it. The widths and the data file belong to this pedigree and
    // no other.
    std::string pedigree;
    std::vector<pedigree_block> blocks;
    std::vector<int> widths;
    std::string datafile;
};

// The Mendelian errors of the runs with files of their own, gathered.
struct own_findings {
    // Counts all findings of all runs, also those past the few in `shown`. While it is 0 the table
    // has no heading yet.
    std::size_t count = 0;
    std::string table;
    // The first few, as messages give them.
    std::vector<std::string> shown;
};

bool own_run_files(const linkprep_options& o, const analysis_places& places, const analysis_data& data,
                   const planned_run& run, const runs_store& store, own_run& own, own_findings& findings)
{
    locus_table table;
    // Named as the store allows a leftover of a killed run to be named.
    const std::string path = store.folder() + "/run.PAR.ppd";
    // The marker is the last locus of the run. The call puts the pedigree at `path` and fills the
    // local table, which is used from here on in place of the study's table.
    if (!places.two_point->files(run.loci.back(), path, table))
        return false;
    const bool read = read_whole(path, own.pedigree);
    // Removed before the read is judged, so that the file goes away on the failing path too. The
    // next run uses the same name.
    std::remove(path.c_str());
    if (!read)
        return reporter.fail(report_code::file_error, "Could not open file %s\n", path.c_str());
    own.blocks = family_blocks(own.pedigree);
    own.widths = phenotype_widths(table, run.loci);
    std::vector<bool> checked;
    std::vector<int> alleles;
    // The same choice as in mendel_input, but from the run's own table and for its loci alone.
    for (const std::string& name : run.loci) {
        const locus* l = find_locus(table, name);
        checked.push_back(l != nullptr && l->type == numbered_alleles);
        alleles.push_back(checked.back() ? l->allele_count : 0);
    }
    std::vector<mendel_family> families = mendel_families(own.blocks, own.widths, checked);
    // The bound on both lists keeps the indexing in range; a family past the end of data.families
    // keeps the name it came with.
    for (std::size_t f = 0; f < families.size() && f < data.families.size(); ++f)
        families[f].word = data.families[f].word;
    const std::vector<mendel_finding> found = check_mendel(families, alleles);
    // The limit of five holds over the whole scan, not for each run. If the first run has three
    // findings and the second four, only two of the second are shown.
    for (std::size_t i = 0; i < found.size() && findings.shown.size() < 5; ++i)
        findings.shown.push_back(mendel_finding_text(found[i], families, run.loci));
    if (!found.empty()) {
        std::string text = mendel_table_text(found, families, run.loci);
        // Each table text begins with a heading line. The first is kept; from later ones
        // everything up to and including the first line feed is cut, so the joined table has one
        // heading.
        findings.table += findings.count == 0 ? text : text.substr(text.find('\n') + 1);
        findings.count += found.size();
        // Without wiping, the findings are merely gathered and the scan goes on to the next run.
        // That way own_findings_outcome can report the errors of all markers at once.
        if (o.wipe_inconsistent) {
            std::fprintf(stderr, "linkprep: locus %s set to unknown in the nuclear families of %zu %s\n",
                         run.loci.back().c_str(), found.size(), found.size() == 1 ? "finding" : "findings");
            own.pedigree = wiped_pedigree(own.blocks, own.widths, found);
            // The unit files are cut from the blocks, so these must follow the wiped text. The
            // widths do not change, as the loci are the same.
            own.blocks = family_blocks(own.pedigree);
        }
    }
    return run_datafile(table, run, own.datafile);
}

struct written_unit {
    // Together with `files` this is what write_unit stores as one unit. The key in it identifies
    // the unit's contents when store_units compares or settles units.
    unit_description description;
    unit_files files;
    // Written already, whole, in its pending folder of the store; its
    // files are not kept in memory.
    bool pending = false;
};

// Unit `u` of the plan as its description tells it, but for its key.
unit_description description_of(const linkprep_options& o, const fastlink_programs& programs,
                                const analysis_plan& plan, const analysis_data& data, const planned_unit& u)
{
    // Batches are indexed from 0 in the plan but numbered from 1 in the description. A batch with
    // first 3 and count 2 lists the families at indices 3 and 4. The key is left out because it
    // depends on the texts of the unit's files, which do not exist yet.
    const family_batch& batch = plan.batches[u.batch];
    unit_description d = describe_unit(plan.runs[u.run], u.number, static_cast<int>(u.batch + 1),
                                       {programs.unknown, programs.analysis}, o.timeout);
    for (std::size_t f = batch.first; f < batch.first + batch.count; ++f) {
        d.pedigrees.push_back(data.families[f].pedigree);
        d.families.push_back(data.families[f].word);
    }
    return d;
}

// A study's scan: each run's files made from the study, run by run, and
// each unit written at once into its pending folder, so that a scan of
// thousands of markers never holds its units in memory.
bool make_own_units(const linkprep_options& o, const fastlink_programs& programs, const analysis_plan& plan,
                    const analysis_data& data, const analysis_places& places, const runs_store& store,
                    std::vector<written_unit>& units, own_findings& findings)
{
    own_run own;
    units.assign(plan.units.size(), {});
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
        const planned_unit& u = plan.units[i];
        // Units are ordered run by run and batch by batch, so batch 0 marks the start of a run.
        // Its files are made once and serve all its batches; another order would pair a unit with
        // the files of a different run.
        if (u.batch == 0 && !own_run_files(o, places, data, plan.runs[u.run], store, own, findings))
            return false;
        written_unit& w = units[i];
        w.description = description_of(o, programs, plan, data, u);
        planned_run whole = plan.runs[u.run];
        // In the plan, `keep` indexes the loci of the whole analysis, but this run's own file has
        // two loci, the trait and the marker. The marker at index 7 of the analysis is column 1
        // here. The change is made on a copy, so the plan stays as it is.
        whole.keep = {0, 1};
        std::vector<std::string_view> own_texts;
        for (const pedigree_block& b : own.blocks)
            own_texts.push_back(b.text);
        std::string message;
        if (!make_unit_files(whole, plan.batches[u.batch], own_texts, own.widths, own.datafile, w.files, message))
            return reporter.fail(report_code::bad_input, "%s\n", message.c_str());
        const std::string folder = store.pending_folder(u.number);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
        // A folder left by a killed run could hold files that this unit does not write, so it is
        // removed first. Errors of these two calls are ignored because write_unit decides whether
        // the folder can be used.
        std::filesystem::remove_all(folder, ignored);
        if (!write_unit(folder, w.description, w.files))
            return false;
        // Swapped out, so that the texts' memory goes with `written` (an
        // assignment from an empty text would keep it).
        unit_files written;
        std::swap(w.files, written);
        // Tells store_units to settle the folder already on disk. The texts are gone from memory,
        // so writing this unit again would give empty files.
        w.pending = true;
    }
    return true;
}

bool make_units(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                const analysis_plan& plan, const analysis_data& data, const analysis_places& places,
                const runs_store& store, std::vector<written_unit>& units, own_findings& findings)
{
    // With files of their own the runs cannot share one pedigree text, so the shared path below
    // does not apply.
    if (places.two_point != nullptr && places.two_point->files)
        return make_own_units(o, programs, plan, data, places, store, units, findings);
    // One data file per run, in run order, shared by the run's batches through datafiles[u.run].
    // Made before the threads start, so reporting from run_datafile stays on one thread.
    std::vector<std::string> datafiles;
    for (const planned_run& run : plan.runs)
        if (!run_datafile(table, run, datafiles.emplace_back()))
            return false;
    const std::vector<int> widths = phenotype_widths(table, o.loci);
    std::vector<std::string_view> texts;
    for (const pedigree_block& b : data.blocks)
        texts.push_back(b.text);
    // The units' files are cut and hashed on the threads of --jobs.
    units.assign(plan.units.size(), {});
    // One slot per unit. Each thread writes only units[i] and messages[i] and reads the rest, so
    // no lock is needed; both vectors have their full size beforehand because growing them would
    // move the elements.
    std::vector<std::string> messages(plan.units.size());
    parallel_for(plan.units.size(), jobs_of(o), [&](std::size_t i) {
        const planned_unit& u = plan.units[i];
        written_unit& w = units[i];
        w.description = description_of(o, programs, plan, data, u);
        // The key is taken only after the files are made, as it covers them along with the
        // description.
        if (make_unit_files(plan.runs[u.run], plan.batches[u.batch], texts, widths, datafiles[u.run], w.files,
                            messages[i]))
            w.description.key = unit_key(w.description, w.files);
    });
    // Failures are looked at after the threads are done and in unit order, so the message given
    // does not depend on which thread failed first.
    for (const std::string& message : messages)
        if (!message.empty())
            return reporter.fail(report_code::bad_input, "%s\n", message.c_str());
    return true;
}

// The units in BASE.runs: kept from an earlier run of the same plan with
// --resume, else written afresh. 0 or the code to end with.
int store_units(const linkprep_options& o, runs_store& store, std::vector<written_unit>& units,
                std::vector<std::string>& folders)
{
    std::string keys;
    for (const written_unit& u : units)
        keys += u.description.key + "\n";
    // Covers the unit keys in order, so a changed, added, missing or moved unit gives another plan
    // key. The line feed after each key marks where it ends.
    const std::string plan_key = content_key({keys});
    const std::string kept = store.plan_key();
    // A different plan is refused before anything in the store changes, so the earlier runs stay
    // usable with their own options.
    if (o.resume && !kept.empty() && kept != plan_key)
        return reporter.fail_with_code(report_code::bad_request,
                                       "linkprep: %s holds the runs of other inputs or options, which --resume "
                                       "cannot take; run without --resume to start again\n",
                                       store.folder().c_str());
    if (o.resume && kept.empty())
        std::fprintf(stderr, "linkprep: %s holds no earlier runs to resume; every unit runs\n",
                     store.folder().c_str());
    // A scan's pending folders are already in the store at this point and are settled below, so
    // clearing has to leave them in place.
    if (!o.resume && !store.clear())
        return failure();
    // Set before the units are written. If the program is killed during the loop, the key already
    // names this plan and a later --resume accepts the store and goes through the units again.
    if (!store.set_plan_key(plan_key))
        return failure();
    // Resumed units pass through here as well. Whether a finished outcome is kept is settled by
    // write_unit and settle_pending, not by this loop.
    for (written_unit& u : units) {
        // Appended in unit order; the caller's list is expected to be empty.
        folders.push_back(store.unit_folder(u.description.number));
        if (u.pending ? !store.settle_pending(u.description.number, u.description.key)
                      : !write_unit(folders.back(), u.description, u.files))
            return failure();
    }
    return 0;
}

// Where the unit stands in the plan rebuilt from the descriptions.
std::size_t plan_index(const analysis_plan& plan, const unit_description& d)
{
    // Units are numbered from 1 in plan order; the search is for any other.
    const std::size_t guess = static_cast<std::size_t>(d.number) - 1;
    // The number is tested first, because for 0 the subtraction above wraps round to a huge index.
    if (d.number >= 1 && guess < plan.units.size() && plan.units[guess].number == d.number)
        return guess;
    // Expects a description that the plan was built from, so that its number is there to be found.
    // The bound of i + 1 keeps the result inside any plan that has units.
    std::size_t i = 0;
    while (i + 1 < plan.units.size() && plan.units[i].number != d.number)
        ++i;
    return i;
}

// The descriptions of the units and the plan they make; false after a
// report.
bool plan_of_folders(const std::vector<std::string>& folders, std::vector<unit_description>& units,
                     analysis_plan& plan, std::vector<run_family>& families)
{
    // units[u] describes folders[u]; callers use this pairing to find the folder of a planned
    // unit.
    units.assign(folders.size(), {});
    for (std::size_t u = 0; u < folders.size(); ++u)
        if (!load_unit(folders[u], units[u]))
            return false;
    std::string message;
    if (!plan_of_units(units, plan, families, message))
        return reporter.fail(report_code::bad_input, "linkprep: the units do not make one analysis: %s\n",
                             message.c_str());
    return true;
}

void report_failures(const std::vector<run_result>& results)
{
    // A failed run does not stop the others. It is reported here, the good runs are still written
    // out, and write_analysis_outputs returns failed_run_code at the end.
    for (const run_result& r : results)
        if (!r.ok)
            reporter.report(report_code::analysis_run_failed, "linkprep: run %d of %zu (%s) failed: %s\n",
                            r.number, results.size(), r.loci.c_str(), r.failure.c_str());
}

// BASE.lods.tsv, written into its staged file run by run: a scan's table
// may be larger than memory should hold at once.
int stage_lod_table(const analysis_places& places, const std::vector<run_result>& runs,
                    const std::vector<run_family>& families, bool with_map, std::vector<std::string>& written)
{
    const std::string leaf = places.base + ".lods.tsv";
    // An empty path means that staging failed and that the reason is in outputs->error().
    const std::string staged = places.outputs->stage(places.directory + leaf);
    if (staged.empty())
        return reporter.fail_with_code(report_code::file_error, "%s\n", places.outputs->error().c_str());
    std::FILE* out = std::fopen(staged.c_str(), "wb");
    errno = 0;
    bool ok = out != nullptr && write_lod_table(out, runs, families, with_map);
    const int error = errno;
    // Closing can fail where the writes seemed to succeed, since the last buffer is written then.
    // The table is listed in `written` only if this worked too.
    if (out != nullptr && std::fclose(out) != 0)
        ok = false;
    if (!ok)
        return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n",
                                       (places.directory + leaf).c_str(),
                                       system_reason(error != 0 ? error : errno));
    written.push_back(leaf);
    return 0;
}

// The files of the analysis, staged with the other outputs.
int write_analysis_outputs(const linkprep_options& o, const std::vector<run_family>& families,
                           const analysis_places& places, std::vector<run_result> results,
                           std::vector<std::string>& written, std::string& summary)
{
    const std::string& base = places.base;
    auto stage_text = [&](const std::string& leaf, const std::string& text) {
        if (places.outputs->write(places.directory + leaf, text))
            return true;
        return reporter.fail(report_code::file_error, "%s\n", places.outputs->error().c_str());
    };
    summary_input input;
    input.base = base;
    input.kind = o.run_kind == analysis_kind::linkmap ? "LINKMAP" : "MLINK";
    input.families = families;
    // Remembered for the return value only: a failed run changes the code at the end but not which
    // tables are written.
    bool all_ok = true;
    for (const run_result& r : results) {
        all_ok = all_ok && r.ok;
        std::string leaf;
        if (fits_hetlod(r)) {
            leaf = base + "." + std::to_string(r.number) + ".hetlod";
            if (!stage_text(leaf, hetlod_answers(r)))
                return reporter.last_code();
            written.push_back(leaf);
        }
        // Pushed for runs without an answer file too, as an empty name, so that entry i belongs to
        // run i. If only the second of three runs does not fit, the list is a name, an empty text
        // and a name.
        input.answer_files.push_back(leaf);
    }
    // Moved only after the loop above has read the results; from here on the runs must be taken
    // from input.runs.
    input.runs = std::move(results);
    std::string text = summary_text(input);
    if (!places.plot_path.empty()) {
        std::vector<run_lods> drawn;
        // Failed runs have no page, so page numbers count the runs that succeeded, not the run
        // numbers.
        for (const run_result& r : input.runs)
            if (r.ok)
                drawn.push_back(lods_of(r, families));
        if (drawn.empty()) {
            text += "\nNo plot: no run succeeded.\n";
        } else {
            std::vector<std::string> pages;
            // All pages are staged before drawing, and plot_runs gets both the final name and the
            // staged paths. The loop further down uses o.plot instead, so the summary shows the
            // name as the user gave it.
            for (const std::string& page : plot_files(places.plot_path, drawn.size())) {
                pages.push_back(places.outputs->stage(page));
                if (pages.back().empty())
                    return reporter.fail_with_code(report_code::file_error, "linkprep: could not draw %s: %s\n",
                                                   o.plot.c_str(), places.outputs->error().c_str());
            }
            plot_options options;
            options.program = "linkprep";
            options.fault_code = code_number(report_code::file_error);
            const plot_outcome plotted = plot_runs(drawn, places.plot_path, pages, options);
            if (!plotted.ok)
                return reporter.fail_with_code(report_code::file_error, "linkprep: could not draw %s: %s\n",
                                               o.plot.c_str(), plotted.message.c_str());
            text += "\nPlot, a page per run that succeeded:";
            for (const std::string& page : plot_files(o.plot, drawn.size()))
                text += " " + page;
            text += "\n";
        }
    }
    if (!o.scan_plot.empty())
        if (int code = draw_scan_figure(two_point_figure(input.runs), base, o.scan_plot, *places.outputs, text))
            return code;
    // One run with a known chromosome is enough. The value goes to the LOD table and the scan
    // table alike, so the two agree on their map columns.
    const bool with_map = std::any_of(input.runs.begin(), input.runs.end(),
                                      [](const run_result& r) { return !r.chromosome.empty(); });
    if (int code = stage_lod_table(places, input.runs, families, with_map, written))
        return code;
    // The summary text is copied into this list, so anything to be added to it must come before
    // this point.
    const std::pair<std::string, std::string> tables[] = {{base + ".scan.tsv",
                                                           scan_table_text(input.runs, families.size(), with_map)},
                                                          {base + ".summary.txt", text}};
    for (const auto& [leaf, content] : tables) {
        if (!stage_text(leaf, content))
            return reporter.last_code();
        written.push_back(leaf);
    }
    summary = text;
    return all_ok ? 0 : failed_run_code;
}

// With a map: where each two-point run's marker lies.
void place_runs(const analysis_places& places, analysis_plan& plan)
{
    // Needs both a two-point study and a function that looks up places; without a map the runs are
    // left as they are.
    if (places.two_point == nullptr || !places.two_point->place)
        return;
    for (planned_run& run : plan.runs) {
        // Only MLINK runs of exactly two loci have a single marker, the second locus, whose place
        // can stand for the run.
        if (run.kind != unit_kind::mlink || run.loci.size() != 2)
            continue;
        if (const std::optional<map_place> p = places.two_point->place(run.loci[1])) {
            char text[64];
            // Six significant digits: 12.3456789 is stored as "12.3457". A marker that the map
            // does not have leaves both fields empty.
            std::snprintf(text, sizeof text, "%.6g", p->centimorgans);
            run.chromosome = p->chromosome;
            run.map_position = text;
        }
    }
}

// The Mendelian errors that a study's runs found in their own files: they
// stop the run as the others do, or, wiped, join the outputs.
int own_findings_outcome(const linkprep_options& o, const analysis_places& places, const own_findings& findings,
                         std::vector<std::string>& written)
{
    // Runs without files of their own add nothing here, so for them this returns at once;
    // check_mendel_errors has handled their genotypes.
    if (findings.count == 0)
        return 0;
    if (!o.wipe_inconsistent) {
        std::fprintf(stderr, "linkprep: %zu Mendelian %s in the families:\n", findings.count,
                     findings.count == 1 ? "error" : "errors");
        for (const std::string& line : findings.shown)
            std::fprintf(stderr, "  %s\n", line.c_str());
        // `shown` stops at five while `count` goes on: with 12 findings the last line says "and 7
        // more".
        if (findings.count > findings.shown.size())
            std::fprintf(stderr, "  and %zu more\n", findings.count - findings.shown.size());
        if (!write_whole(places.mendel_path, findings.table))
            return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n",
                                           places.mendel_path.c_str(), std::strerror(errno));
        return reporter.fail_with_code(report_code::bad_input,
                                       "linkprep: nothing was run; every finding is in %s. Mend the genotypes, or "
                                       "give --wipe-inconsistent to set them to unknown\n",
                                       places.mendel_path.c_str());
    }
    const std::string leaf = places.base + ".mendel.tsv";
    if (!places.outputs->write(places.directory + leaf, findings.table))
        return reporter.fail_with_code(report_code::file_error, "%s\n", places.outputs->error().c_str());
    written.push_back(leaf);
    return 0;
}

} // namespace

bool find_fastlink_programs(const linkprep_options& o, fastlink_programs& programs)
{
    // Multipoint runs use linkmap as well, so they need the same pair of programs as a LINKMAP
    // analysis.
    const bool linkmap = o.run_kind == analysis_kind::linkmap || o.run_kind == analysis_kind::multipoint;
    const char* analysis = linkmap ? "linkmap" : "mlink";
    for (const char* name : {"unknown", analysis}) {
        std::string path = locate(name, o.program_dir);
        if (path.empty()) {
            // Used for the messages only. They tell apart a search of PATH, a file that exists but
            // cannot be run, and a file that is missing, since each calls for a different remedy.
            const std::string given = o.program_dir + "/" + name;
            if (o.program_dir.empty())
                reporter.report(report_code::bad_request,
                                "linkprep: %s is not on PATH; Debian's fastlink package provides it\n", name);
            else if (access(given.c_str(), F_OK) == 0)
                reporter.report(report_code::bad_request,
                                "linkprep: %s is there but is not a program that can be run; make it one "
                                "(chmod +x) or name another --program-dir\n",
                                given.c_str());
            else
                reporter.report(report_code::bad_request,
                                "linkprep: %s is not in %s; Debian's fastlink package provides it\n", name,
                                o.program_dir.c_str());
            return false;
        }
        (std::strcmp(name, "unknown") == 0 ? programs.unknown : programs.analysis) = path;
    }
    return true;
}

int check_before_runs(const linkprep_options& o, const locus_table& table, const std::vector<run_family>& families,
                      const analysis_places& places, std::string& pedigree, std::vector<std::string>& written)
{
    analysis_data data;
    // Moved rather than copied, as the pedigree may be large, and moved back below on every path.
    // The caller therefore has its text again even after a failure, and with the wiped genotypes
    // if there was a wipe.
    data.pedigree = std::move(pedigree);
    int code = read_families(places.pedigree_file, families, data) ? 0 : reporter.last_code();
    if (code == 0)
        code = check_mendel_errors(o, table, families, places, data, written);
    pedigree = std::move(data.pedigree);
    return code;
}

int plan_units(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
               const std::vector<run_family>& families, const analysis_places& places, runs_store& store,
               std::vector<std::string>& written, std::vector<std::string>& folders)
{
    analysis_data data;
    // Read from the file again and not taken from a caller, so a wipe that check_before_runs wrote
    // there is included.
    if (!read_whole(places.pedigree_file, data.pedigree))
        return reporter.fail_with_code(report_code::file_error, "Could not open file %s\n",
                                       places.pedigree_file.c_str());
    if (!read_families(places.pedigree_file, families, data))
        return reporter.last_code();
    analysis_plan plan;
    std::string message;
    // Planned before the genotypes are checked and before the store is opened, so a request beyond
    // the limits is refused without touching earlier runs.
    if (const plan_refusal refusal =
            plan_analysis(request_of(o), plan_loci(analysis_loci(o, places), table), data.families, plan, message);
        refusal != plan_refusal::none)
        return refused(refusal, message);
    // Has to come before the units are made: their descriptions are built from these runs, and
    // later steps know only the descriptions.
    place_runs(places, plan);
    if (int code = check_mendel_errors(o, table, families, places, data, written))
        return code;
    std::vector<written_unit> units;
    own_findings findings;
    // Opened before make_units because a scan writes its temporary pedigree and its pending
    // folders into the store.
    if (!store.open())
        return failure();
    if (!make_units(o, programs, table, plan, data, places, store, units, findings)) {
        // From here on each failing path drops the pending folders, so that no half-made scan
        // remains in the store.
        store.drop_pending();
        return failure();
    }
    // Comes before store_units, which clears the store unless --resume is given. A scan stopped by
    // Mendelian errors thus leaves the results of an earlier run standing.
    if (int code = own_findings_outcome(o, places, findings, written)) {
        store.drop_pending();
        return code;
    }
    const int code = store_units(o, store, units, folders);
    if (code != 0)
        store.drop_pending();
    return code;
}

bool execute_units(const linkprep_options& o, const std::vector<std::string>& folders)
{
    std::vector<unit_description> units;
    analysis_plan plan;
    std::vector<run_family> families;
    if (!plan_of_folders(folders, units, plan, families))
        return false;
    // Units still to finish, per run. A run cut into three batches starts at 3, and its progress
    // line appears when the count reaches 0.
    std::vector<std::size_t> left(plan.runs.size(), 0);
    std::vector<double> seconds(plan.runs.size(), 0.0);
    for (const planned_unit& u : plan.units)
        ++left[u.run];
    std::size_t kept = 0;
    const bool progress = plan.units.size() > 1;
    // The folders in the plan's order, which is the units' order.
    std::vector<std::string> ordered(folders.size());
    // The engine reports units by their position in the list it is given, and `finished` uses that
    // position as an index into plan.units, so the folders must be in plan order.
    for (std::size_t u = 0; u < folders.size(); ++u)
        ordered[plan_index(plan, units[u])] = folders[u];
    // Changes kept, left and seconds without a lock, so calls to it must not overlap even though
    // the units run on several threads.
    auto finished = [&](std::size_t i, const unit_outcome& outcome, bool executed) {
        const planned_unit& u = plan.units[i];
        kept += executed ? 0 : 1;
        // The sum over the run's units, not the time that passed: three units of 10 s each give
        // "30.00 s" even if they ran side by side.
        seconds[u.run] += outcome.seconds;
        if (--left[u.run] != 0 || !progress)
            return;
        const planned_run& run = plan.runs[u.run];
        std::fprintf(stderr, "run %d of %zu (%s): done in %s s\n", run.number, plan.runs.size(), run.shown.c_str(),
                     seconds_text(seconds[u.run]).c_str());
    };
    const bool usable = execute_locally(ordered, jobs_of(o), finished);
    // With 12 folders and 5 of them kept, this says that 7 run now.
    if (o.resume)
        std::fprintf(stderr, "linkprep: %zu of %zu units kept from the earlier run, %zu run now\n", kept,
                     folders.size(), folders.size() - kept);
    return usable;
}

int collect_analysis(const linkprep_options& o, const std::vector<std::string>& folders,
                     const analysis_places& places, std::vector<std::string>& written, std::string& summary)
{
    std::vector<unit_description> units;
    analysis_plan plan;
    std::vector<run_family> families;
    if (!plan_of_folders(folders, units, plan, families))
        return failure();
    // The folder of each unit of the plan; its outcome is read when needed.
    std::vector<std::size_t> at(plan.units.size(), 0);
    // The reverse of the ordering in execute_units: here the folders stay in place and at[i] gives
    // the folder index of planned unit i, which fits both `folders` and `units`.
    for (std::size_t u = 0; u < folders.size(); ++u)
        at[plan_index(plan, units[u])] = u;
    // Reads one outcome at a time, so those of a large scan need not all be in memory. gather_runs
    // is given several jobs, so this only reads the shared vectors and keeps its outcome local.
    const outcome_loader load = [&](std::size_t i) {
        unit_outcome outcome;
        read_unit_outcome(folders[at[i]], units[at[i]], outcome);
        return outcome;
    };
    std::vector<run_result> results = gather_runs(plan, load, families, jobs_of(o));
    // Must come before the results are moved into write_analysis_outputs.
    report_failures(results);
    return write_analysis_outputs(o, families, places, std::move(results), written, summary);
}

int run_analysis(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                 const std::vector<run_family>& families, const analysis_places& places, runs_store& store,
                 std::vector<std::string>& written, std::string& summary)
{
    // Multipoint has its own planning and gathering, so it branches off before any unit is
    // planned.
    if (o.run_kind == analysis_kind::multipoint)
        return run_multipoint(o, programs, table, families, places, store, written, summary);
    std::vector<std::string> folders;
    if (int code = plan_units(o, programs, table, families, places, store, written, folders))
        return code;
    if (!execute_units(o, folders))
        return failure();
    return collect_analysis(o, folders, places, written, summary);
}
