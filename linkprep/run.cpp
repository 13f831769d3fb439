/*
 * Takes the command line to an exit status. linkprep_main parses it and sets up the reporter;
 * run() then executes one plan unit, collects a plan, or prepares a study or fixed-column records
 * for writing. The last two meet in write_and_report, where the analysis is passed to
 * write_outputs as a callback, so that its files join the same publish set. A non-zero code ends
 * the run at once, except published_failure_code, with which the remaining steps and the summary
 * still go ahead.
 */
#include "linkprep/run.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "linkprep/analysis_run.h"
#include "linkprep/family_drawings.h"
#include "linkprep/family_preparer.h"
#include "linkprep/locus_pick.h"
#include "linkprep/options.h"
#include "linkprep/plan_steps.h"
#include "linkprep/run_reporting.h"
#include "linkprep/runs_store.h"
#include "linkprep/study_run.h"
#include "linkprep/write_outputs.h"
#include "pedigree/family_records.h"
#include "support/error_reporter.h"
#include "support/file_names.h"
#include "support/reporter_scope.h"
#include "textui/toolkit.h"

namespace {

const char* plural(std::size_t n, const char* one, const char* more)
{
    return n == 1 ? one : more;
}

void print_summary(const linkprep_options& o, const written_outputs& w)
{
    std::string files;
    for (const std::string& f : w.files)
        files += " " + f;
    std::string loci;
    for (const std::string& name : o.loci)
        loci += " " + name;
    const family_counts& c = w.counts;
    std::printf("Files written:%s\n", files.c_str());
    std::printf("%zu %s, %zu %s\n", c.pedigrees, plural(c.pedigrees, "pedigree", "pedigrees"), c.persons,
                plural(c.persons, "person", "persons"));
    std::printf("Loci in analysis order:%s\n", loci.c_str());
    std::printf("%zu %s, %zu %s\n", c.loop_breakers, plural(c.loop_breakers, "loop breaker", "loop breakers"),
                c.added_parents, plural(c.added_parents, "added parent", "added parents"));
}

// Without names: every family prepared, then the table listed or the loci
// picked. False when the run ends here, with `code` its status.
bool choose_loci(linkprep_options& o, family_records& records, family_preparer& preparer,
                 const toolkit_opener& open_toolkit, int& code)
{
    // Each family is loaded and prepared for the sake of the table alone and dropped at the end of
    // its turn; the writing pass goes through the families again.
    for (std::size_t i = 0; i < records.family_count(); ++i) {
        std::unique_ptr<tarvik_pedigree> persons = records.load(i);
        if (!persons)
            return code = failure(), false;
        if ((code = preparer.prepare(*persons)) != 0)
            return false;
    }
    const locus_table& table = preparer.table();
    // An empty opener and one that returns null both mean that there is no terminal: the loci are
    // listed on standard output and the run ends with status 0.
    std::unique_ptr<toolkit> kit = open_toolkit ? open_toolkit() : nullptr;
    if (!kit) {
        table.list_loci(stdout);
        return code = 0, false;
    }
    o.loci = pick_loci(*kit, table);
    // The toolkit is destroyed before anything more is written to standard error. Errors reported
    // up to the end of the pick are then forgotten, so that they do not decide the status of the
    // run that follows.
    kit.reset();
    forget_errors();
    if (o.loci.empty()) {
        std::fputs("linkprep: no locus chosen; nothing written\n", stderr);
        return code = 0, false;
    }
    // The writing pass meets the same notes again.
    show_notes(false);
    return true;
}

// --two-point with the trait alone: every other locus the records carry,
// in record order, taken from the first family's table.
int scan_every_locus(linkprep_options& o, family_records& records, family_preparer& preparer)
{
    // Without families there is no table to read, so the list keeps the trait alone and no scan
    // defaults are applied.
    if (records.family_count() == 0)
        return 0;
    std::unique_ptr<tarvik_pedigree> persons = records.load(0);
    if (!persons)
        return failure();
    if (int code = preparer.prepare(*persons))
        return code;
    records.give_back(std::move(persons));
    const locus_table& table = preparer.table();
    for (int16_t i = 0; i < table.in_use(); ++i) {
        const std::string& name = table.loci[static_cast<std::size_t>(i)].locus_name;
        // The trait stays in front and is skipped where the table meets it: with T chosen and a
        // table of A, T, B, the list becomes T, A, B.
        if (name != o.loci.front())
            o.loci.push_back(name);
    }
    apply_scan_defaults(o);
    return 0;
}

// The order is that of the records. A family batch's `first` and `count` are positions in this
// list, so it must not be sorted or thinned on the way to the analysis.
std::vector<run_family> families_of(const family_source& records)
{
    std::vector<run_family> families;
    for (std::size_t i = 0; i < records.family_count(); ++i)
        families.push_back({records.number(i), records.word(i)});
    return families;
}

// The writing, the analysis and the summary, the same for every input.
// With --plan (`plan` given) the units are written for other engines
// instead of being run.
int write_files_and_report(const linkprep_options& o, const fastlink_programs& programs, plan_record* plan,
                           family_source& records, family_preparer& preparer, const two_point_runs* two_point,
                           const std::string& note, const extra_outputs& last_step, family_drawings* drawings)
{
    std::string analysis_summary;
    extra_outputs analysis;
    std::error_code unresolved;
    analysis_places places;
    // Both parts come from one cut, so directory followed by base always gives o.output again.
    places.base = o.output.substr(last_component_start(o.output));
    places.directory = o.output.substr(0, last_component_start(o.output));
    // Absolute, for a plan collected from another folder.
    if (!o.plot.empty())
        places.plot_path = std::filesystem::absolute(o.plot, unresolved).string();
    places.mendel_path = o.output + ".mendel.tsv";
    places.two_point = two_point;
    // --plan writes the units into its folder for other engines; --run
    // into BASE.runs, where it executes them itself.
    runs_store store(plan != nullptr ? o.plan_dir
                                     : std::filesystem::absolute(o.output + ".runs", unresolved).string());
    // Left empty when there is neither an analysis nor a last step. The callback holds references
    // to this function's locals, which is sound because write_outputs is called below, while they
    // still exist.
    if (o.run || last_step)
        analysis = [&](publish_set& set, const std::string& pedigree_file, std::vector<std::string>& leaves) {
            // The publish set and the pedigree file are known only once write_outputs calls back,
            // so these two places are completed here, before either analysis reads them.
            places.outputs = &set;
            places.pedigree_file = pedigree_file;
            // Without o.run the analysis counts as done with code 0 and only the last step is
            // left; a plan is therefore written only when o.run is set too.
            const int code = !o.run ? 0
                             : plan != nullptr
                                 ? plan_for_engines(o, *plan, programs, preparer.table(), families_of(records),
                                                    places, store, leaves, analysis_summary)
                                 : run_analysis(o, programs, preparer.table(), families_of(records), places, store,
                                                leaves, analysis_summary);
            // After a published failure the last step still runs, so its files are written beside
            // the results that did succeed. If it fails itself, its code replaces the analysis's;
            // otherwise the published failure is passed on.
            if (code != 0 && code != published_failure_code)
                return code;
            const int after = last_step ? last_step(set, pedigree_file, leaves) : 0;
            return after != 0 ? after : code;
        };
    written_outputs written;
    const int code = write_outputs(o, records, preparer, written, analysis, drawings);
    if (code != 0 && code != published_failure_code)
        return code;
    // The units are kept for --resume until the whole run has succeeded.
    if (o.run && plan == nullptr && code == 0)
        store.remove();
    if (!o.quiet) {
        print_summary(o, written);
        std::fputs(note.c_str(), stdout);
        std::fputs(analysis_summary.c_str(), stdout);
    }
    return code;
}

// With --draw, the families named by --draw-family are checked first.
int write_and_report(const linkprep_options& o, const fastlink_programs& programs, plan_record* plan,
                     family_source& records, family_preparer& preparer, const two_point_runs* two_point,
                     const std::string& note, const extra_outputs& last_step = {})
{
    // The drawings live in this frame, which outlasts the writing; the pointer passed down is null
    // when none are wanted.
    family_drawings drawings(o);
    if (drawings.wanted())
        if (int code = drawings.check_families(records))
            return code;
    return write_files_and_report(o, programs, plan, records, preparer, two_point, note, last_step,
                                  drawings.wanted() ? &drawings : nullptr);
}

int run_study(linkprep_options& o, const fastlink_programs& programs, plan_record* plan)
{
    study_run study;
    const int code = study.prepare(o);
    // listed_code is a mark between prepare and this function, not an exit status, so it is turned
    // into 0 before the general test.
    if (code == study_run::listed_code)
        return 0;
    if (code != 0)
        return code;
    study.preparer().require_broken_loops(o.run);
    study.preparer().set_breaker_mark(study_breaker_mark);
    // The keys are the last step: they go into the same publish set, after the analysis. As this
    // step is never empty, the callback is made even without --run. It refers to `study`, which
    // must live until the writing has ended.
    return write_and_report(o, programs, plan, study.families(), study.preparer(), study.two_point(),
                            study.frequencies_line(),
                            [&](publish_set& set, const std::string&, std::vector<std::string>& leaves) {
                                return study.write_keys(set, o.output + ".KEY", leaves);
                            });
}

int run(linkprep_options& o, family_records& records, const toolkit_opener& open_toolkit)
{
    // These two modes return before the program lookup and the input checks below, which serve
    // only runs that prepare families.
    if (!o.execute_unit.empty())
        return execute_plan_unit(o);
    if (!o.collect_dir.empty())
        return collect_plan(o);
    // fastlink's programs are looked for before anything is written.
    fastlink_programs programs;
    if (o.run && !find_fastlink_programs(o, programs))
        return 1;
    const bool planning = !o.plan_dir.empty();
    plan_record record;
    plan_record* plan = planning ? &record : nullptr;
    // Done ahead of the other checks because it makes o.plan_dir absolute, and the store is later
    // opened on that path.
    if (planning)
        if (int code = prepare_plan(o, record))
            return code;
    if (int code = refuse_replacing_inputs(o))
        return code;
    if (o.input.form != input_form::records)
        return run_study(o, programs, plan);
    if (!records.open(o.records))
        return failure();
    family_preparer preparer(records, o.library);
    preparer.require_broken_loops(o.run);
    if (o.loci.empty()) {
        int code = 0;
        if (!choose_loci(o, records, preparer, open_toolkit, code))
            return code;
    }
    // One locus picked on the terminal leads here as well as one named on the command line, which
    // is why this test follows the pick.
    if (o.run && o.run_kind == analysis_kind::two_point && o.loci.size() == 1) {
        if (int code = scan_every_locus(o, records, preparer))
            return code;
        // Asked a second time because the list of loci has grown since the first check.
        if (int code = refuse_replacing_inputs(o))
            return code;
    }
    marker_map map;
    two_point_runs in_map_order;
    if (!o.input.map_file.empty()) {
        if (!records_map_runs(o, map, in_map_order))
            return failure();
        // The runs go in map order, and so do the columns they are cut from.
        if (o.run_kind == analysis_kind::two_point) {
            // Only the trait is kept, then the markers follow as the map orders them: T, M2, M1
            // with a map of M1, M2 becomes T, M1, M2.
            o.loci.resize(1);
            o.loci.insert(o.loci.end(), in_map_order.markers.begin(), in_map_order.markers.end());
        }
        in_map_order.markers.clear();
    }
    return write_and_report(o, programs, plan, records, preparer,
                            o.input.map_file.empty() ? nullptr : &in_map_order, "");
}

} // namespace

int linkprep_main(int argc, char** argv, const toolkit_opener& open_toolkit)
{
    parse_result parsed = parse_options(argc, argv);
    switch (parsed.outcome) {
    case parse_outcome::help:
        std::fputs(usage_text(), stdout);
        return 0;
    case parse_outcome::version:
        std::fputs(version_text(), stdout);
        return 0;
    case parse_outcome::bad:
        std::fputs(parsed.message.c_str(), stderr);
        return 1;
    case parse_outcome::run:
        break;
    }
    // With exit off, a reported error comes back as a code through the calls above, so that
    // destructors run and unfinished files can be removed.
    reporter_scope reporting({.exit = false, .print = true, .callback = print_run_message});
    forget_errors();
    family_records records;
    const int code = run(parsed.options, records, open_toolkit);
    // The hint is added only to a failed run and leaves its code as it was.
    if (code != 0 && records.looks_like_ped_lines())
        std::fprintf(stderr,
                     "linkprep: %s does not hold fixed-column person records: its lines read as "
                     "PED or PPD lines, which pedtable reads\n",
                     parsed.options.records.c_str());
    return code;
}
