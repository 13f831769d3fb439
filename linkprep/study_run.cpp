/*
 * Turns the options and the study files into a list of runs, and writes the pedigree files of a
 * scan's runs. prepare comes first: it reads the study, marks loop breakers, lets choose settle
 * the loci, puts the markers in map order, and only then builds the families and their preparer.
 * In a scan, runs_.files later calls write_run_files for one marker at a time, and a call may add
 * its key text to scan_key_. write_keys belongs after those calls, when that text is complete, and
 * joins it to any key file already staged.
 */
#include "linkprep/study_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "linkprep/options.h"
#include "linkprep/run_reporting.h"
#include "loci/pedigree_writer.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"
#include "support/publish_set.h"

namespace {

// Every marker of the analysis needs a place on the map.
bool check_places(const marker_map& map, const std::vector<std::string>& markers)
{
    for (const std::string& m : markers)
        if (!map.place(m))
            return reporter.fail(report_code::bad_input,
                                 "%s: no line for marker %s, which the analysis uses; add its position\n",
                                 map.file().c_str(), m.c_str());
    return true;
}

// The function holds a reference, so `map` must outlive it and stay where it is.
std::function<std::optional<map_place>(const std::string&)> places_of(const marker_map& map)
{
    return [&map](const std::string& marker) { return map.place(marker); };
}

// Adds the whole of a file to `text`.
bool append_file_text(const std::string& name, std::string& text)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    // The test is on `in` and not on `all`: copying an empty file sets the fail bit on `all`,
    // though nothing went wrong. A file that could not be opened has the fail bit on `in`.
    if (!in && !in.eof())
        return reporter.fail(report_code::file_error, "Could not read %s\n", name.c_str());
    text += all.str();
    return true;
}

// The scan's trait when none is named: the first affection locus, or else
// the first locus.
const locus& trait_of(const genotype_study& s)
{
    for (const locus& l : s.loci)
        if (l.type == affection)
            return l;
    return s.loci.front();
}

} // namespace

bool records_map_runs(const linkprep_options& o, marker_map& map, two_point_runs& runs)
{
    if (!map.read(o.input.map_file))
        return false;
    // The first locus is the trait. The min keeps the start within an empty list, which then gives
    // no markers.
    runs.markers.assign(o.loci.begin() + std::min<std::ptrdiff_t>(1, std::ssize(o.loci)), o.loci.end());
    if (!check_places(map, runs.markers))
        return false;
    map.sort_in_map_order(runs.markers);
    runs.place = places_of(map);
    return true;
}

// The loci to write, by index; a scan when only the trait is named.
int study_run::choose(linkprep_options& o, std::vector<std::size_t>& chosen)
{
    const genotype_study& s = in_.study;
    // A two-point run with at most the trait named is a scan. With no loci named, such a run goes
    // on with the locus that trait_of picks, another kind of run is refused, and no run at all
    // just lists the loci.
    const bool scan = o.run && o.run_kind == analysis_kind::two_point && o.loci.size() <= 1;
    if (o.loci.empty() && !scan) {
        if (o.run)
            return reporter.fail_with_code(report_code::bad_request,
                                           "linkprep: name the loci of the run, or give --two-point to run the "
                                           "trait against every marker\n");
        list_study_loci(s, stdout);
        return listed_code;
    }
    if (o.loci.empty())
        o.loci.push_back(trait_of(s).locus_name);
    for (const std::string& name : o.loci) {
        const int at = s.locus_index(name);
        if (at < 0)
            return reporter.fail_with_code(report_code::unknown_name, "Unknown locus %s\n", name.c_str());
        chosen.push_back(static_cast<std::size_t>(at));
    }
    if (scan) {
        o.scan = true;
        o.linkage_files = false;
        if (!o.scripts_given)
            o.scripts.clear();
        for (const locus& l : s.loci)
            if (l.locus_name != o.loci[0])
                runs_.markers.push_back(l.locus_name);
        // `trait` is copied, since `chosen` belongs to prepare and is gone by the time a run asks
        // for its file. The captured `this` means that the study_run must stay in place as long as
        // runs_ is used.
        runs_.files = [this, trait = chosen[0]](const std::string& marker, const std::string& path,
                                                locus_table& table) {
            return write_run_files(trait, marker, path, table);
        };
        has_runs_ = true;
    } else if (o.run_kind == analysis_kind::two_point) {
        // At least one locus is named by here, since an empty list outside a scan has returned
        // above.
        runs_.markers.assign(o.loci.begin() + 1, o.loci.end());
        has_runs_ = true;
    }
    return 0;
}

namespace {

// --loop-breaker FAMILY/PERSON: the person's mark, as column 13 of a record
// would give it, the family's first loop breaker 2, its next 3, ...
bool mark_loop_breakers(const std::vector<std::string>& named, genotype_study& study)
{
    for (const std::string& given : named) {
        const std::size_t slash = given.find('/');
        const std::string family = given.substr(0, slash), id = given.substr(slash + 1);
        study_person* found = nullptr;
        int earlier = 0;
        for (study_person& p : study.persons) {
            if (p.family != family)
                continue;
            // Marks already in the study count too, wherever the person stands in the family, so
            // with two marked the next gets 4. The seventh gets 8, the last mark given.
            earlier += p.breaker != ' ' ? 1 : 0;
            if (p.id == id)
                found = &p;
        }
        if (found == nullptr)
            return reporter.fail(report_code::unknown_name,
                                 "linkprep: --loop-breaker %s names no person of the study (FAMILY/PERSON, as the "
                                 "pedigree file gives them)\n",
                                 given.c_str());
        if (found->breaker != ' ' || earlier >= 7)
            return reporter.fail(report_code::bad_request,
                                 found->breaker != ' ' ? "linkprep: --loop-breaker %s is given twice\n"
                                                       : "linkprep: --loop-breaker %s: a family has at most 7 "
                                                         "loop breakers\n",
                                 given.c_str());
        found->breaker = static_cast<char>('2' + earlier);
    }
    return true;
}

} // namespace

int study_run::prepare(linkprep_options& o)
{
    // Kept for write_run_files, which is called later and does not see the options.
    write_key_ = o.write_condense_key;
    if (!read_study_input(o, in_) || !mark_loop_breakers(o.input.loop_breakers, in_.study))
        return failure();
    std::vector<std::size_t> chosen;
    if (int code = choose(o, chosen))
        return code;
    if (in_.have_map && !has_runs_) {
        runs_.markers.assign(o.loci.begin() + std::min<std::ptrdiff_t>(1, std::ssize(o.loci)), o.loci.end());
        has_runs_ = true;
    }
    if (in_.have_map && has_runs_) {
        if (!check_places(in_.map, runs_.markers))
            return failure();
        in_.map.sort_in_map_order(runs_.markers);
        runs_.place = places_of(in_.map);
    }
    // Named markers of a two-point scan go in map order, and so do the
    // columns of the files, since each run cuts its marker from them.
    if (!runs_.files && o.run_kind == analysis_kind::two_point && in_.have_map) {
        // The trait stays at the head and the markers go back in sorted order, with `chosen`
        // rebuilt in step because its indices match o.loci place for place. For a trait T and
        // markers B and A, where the map has A first, T B A becomes T A B. For other kinds of run
        // only runs_.markers is sorted, and o.loci keeps its order.
        o.loci.resize(1);
        chosen.resize(1);
        for (const std::string& marker : runs_.markers) {
            o.loci.push_back(marker);
            chosen.push_back(static_cast<std::size_t>(in_.study.locus_index(marker)));
        }
    }
    // Built after the reordering because they take their loci from `chosen`; the preparer works on
    // *families_, so the families come first.
    families_ = std::make_unique<study_families>(in_.study, chosen);
    preparer_ = std::make_unique<family_preparer>(*families_, table_of(in_.study, chosen));
    return 0;
}

// The run's families go the whole road again with the two loci alone; the
// notes of the first pass are not printed twice.
bool study_run::write_run_files(std::size_t trait, const std::string& marker, const std::string& path,
                                locus_table& table)
{
    show_notes(false);
    const std::vector<std::size_t> chosen{trait, static_cast<std::size_t>(in_.study.locus_index(marker))};
    const std::vector<std::string> names{in_.study.loci[trait].locus_name, marker};
    study_families families(in_.study, chosen);
    table = table_of(in_.study, chosen);
    family_preparer preparer(families, table);
    preparer.set_breaker_mark(study_breaker_mark);
    file_handle out, key;
    const std::string key_path = path + ".key";
    if (!out.open(path, "wb") || (write_key_ && !key.open(key_path, "wb")))
        return false;
    for (std::size_t i = 0; i < families.family_count(); ++i) {
        std::unique_ptr<tarvik_pedigree> persons = families.load(i);
        if (!persons || preparer.prepare(*persons) != 0)
            return false;
        const int32_t number = families.numbers_from_words() ? -1 : families.number(i);
        if (write_linkage_pedigree(*persons, number, out, names, true, write_key_, write_key_ ? &key : nullptr) !=
                1 ||
            first_error() != 0)
            return false;
    }
    // Both files are closed before the key is read back, and a write error that shows only at
    // closing is caught here.
    if (!out.close_checked() || (write_key_ && !key.close_checked()))
        return reporter.fail(report_code::file_error, "Could not write %s\n", path.c_str());
    if (!write_key_)
        return true;
    // The run's key joins the scan's; its file goes, since it lies among
    // the units, where nothing else may stay.
    const bool appended = append_file_text(key_path, scan_key_);
    // Removed whether or not the reading worked, which is why its result is held in `appended`
    // until after.
    std::remove(key_path.c_str());
    return appended;
}

int study_run::write_keys(publish_set& set, const std::string& target, std::vector<std::string>& leaves) const
{
    const std::string leaf = target.substr(last_component_start(target));
    const std::string staged = set.staged_file(target);
    std::string key;
    // The staged text is read in whole before the file is opened for writing below, which empties
    // it. The scan's text goes after it.
    if (!staged.empty() && !append_file_text(staged, key))
        return failure();
    key += scan_key_;
    if (key.empty())
        return 0;
    key = in_.study.key_in_allele_names(key);
    // A target not yet staged is written through the set and its name joins `leaves`; one already
    // staged is rewritten in place and `leaves` is left alone.
    if (staged.empty()) {
        if (!set.write(target, key))
            return reporter.fail_with_code(report_code::file_error, "%s\n", set.error().c_str());
        leaves.push_back(leaf);
        return 0;
    }
    std::FILE* f = std::fopen(staged.c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(key.data(), 1, key.size(), f) == key.size();
    // fclose is called before `ok` is looked at, so the file is closed after a short write too; a
    // null f ends the test before either.
    if (f == nullptr || std::fclose(f) != 0 || !ok)
        return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", target.c_str());
    return 0;
}
