/*
 * Carries out a multipoint scan in rounds. plan_scan_of fills a scan_state with the map, the plan
 * and the family batches; run_multipoint then makes units for the windows not yet run, writes them
 * to the store, executes them and collects the likelihoods in that same state. A window that ran
 * out of memory is planned again with fewer markers, and the next round picks up the windows so
 * added. Window states and planned windows share their indices, so both lists may only grow at the
 * end. After the last round the likelihoods become lods for the tables, the summary and the
 * optional figure.
 */
#include "linkprep/multipoint_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "linkprep/analysis_plan.h"
#include "linkprep/analysis_unit.h"
#include "linkprep/fastlink_output.h"
#include "linkprep/local_engine.h"
#include "linkprep/lod_table.h"
#include "linkprep/options.h"
#include "linkprep/run_inputs.h"
#include "linkprep/run_reporting.h"
#include "linkprep/runs_store.h"
#include "linkprep/scan_figures.h"
#include "linkprep/scan_map.h"
#include "linkprep/scan_table.h"
#include "linkprep/window_runs.h"
#include "loci/par_writer.h"
#include "support/content_key.h"
#include "support/error_reporter.h"
#include "support/publish_set.h"

namespace {

// fastlink's words when its memory runs out. Its malloc message goes to
// standard error ahead of the buffered output, so a failure that ends on
// the count of haplotypes, which it prints just before it allocates them,
// is one too; a program killed by the system (9) or that overran its stack
// (11) ran out of memory as well.
const char* const out_of_memory_words[] = {"Problem with malloc",    "not enough space",
                                           "use the slower version", "Memory allocation failure",
                                           "out of memory",          "maximum number of haplotypes needed",
                                           "ended by signal 9:",     "ended by signal 11:"};

// One phrase found anywhere in the message is enough, with case counting. The answer decides
// whether run_multipoint plans a smaller window or lets the failure stand. The colon after a
// signal number keeps a longer number from matching.
bool ran_out_of_memory(const std::string& message)
{
    for (const char* words : out_of_memory_words)
        if (message.find(words) != std::string::npos)
            return true;
    return false;
}

// A lod as the tables write it, so that every output works from the same numbers.
double as_written(double lod)
{
    return std::strtod(lod_text(lod).c_str(), nullptr);
}

// What one window has to compute and what came back. Its index equals that of its window in
// scan_plan::windows. The lists are shifted by one against each other: positions[k] belongs to
// points[k + 1] and likes[k + 1], because entry 0 is the trait off the map.
struct window_state {
    // The plan's positions that the window scores, in plan order.
    std::vector<std::size_t> positions;
    // The window's points: the trait off the map, then at each position.
    std::vector<window_point> points;
    // log10 likelihoods[point][family], filled batch by batch.
    std::vector<std::vector<double>> likes;
    // make_window_units counts units up front; finished grows with each outcome, and the two being
    // equal marks the window's last unit.
    std::size_t units = 0, finished = 0;
    // The sum of the units' own times, so with several jobs it can exceed the time that passed.
    double seconds = 0.0;
    // Goes false at the first failed unit and is not set back; a retry gets a window_state of its
    // own.
    bool ok = true;
    // Means something only when ok is false: it selects the window for replanning.
    bool too_big = false;
    // The first failure, as "program: message".
    std::string failure;
    // Set after replanning, to tell in the summary where the window's positions went.
    std::string note;
};

// Where a unit's result belongs. The indices count from 0, while the window and batch numbers put
// into the unit description count from 1.
struct unit_ref {
    std::size_t window = 0, point = 0, batch = 0;
};

// Everything the rounds share. blocks, texts, pedigrees and words run in parallel, one entry per
// family, and a batch is a range (first, count) of them.
struct scan_state {
    std::vector<scan_chromosome> map;
    scan_plan plan;
    std::vector<window_state> windows;
    std::vector<family_batch> batches;
    std::vector<pedigree_block> blocks;
    // Views and not copies: the text behind them must stay unchanged until the last round has made
    // its units.
    std::vector<std::string_view> texts;
    std::vector<int32_t> pedigrees;
    std::vector<std::string> words;
    // Runs on across rounds, so that a retried window gets new unit numbers and therefore new
    // folders. One less than this is the number of units made so far.
    int next_unit = 1;
};

// Point 0 has no position, so point k is looked up at state.positions[k - 1]: point 3 shows the
// third position the window scores.
std::string point_shown(const linkprep_options& o, const scan_state& s, const scan_window& w, std::size_t point,
                        const window_state& state)
{
    std::string where = "off the map";
    if (point > 0) {
        const scan_position& p = s.plan.positions[state.positions[point - 1]];
        where = "at " + s.map[p.chromosome].name + ":" + cm_text(p.cm);
    }
    return window_loci(s.map, w) + " [" + o.loci[0] + " " + where + "]";
}

// A unit between its making and its writing; ref stays behind in memory to route the outcome once
// the files are on disk.
struct made_unit {
    unit_description description;
    unit_files files;
    unit_ref ref;
};

// The units of windows [from, end): one per point per batch, in unit order.
bool make_window_units(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                       scan_state& s, std::size_t from, std::vector<made_unit>& units)
{
    // One width per locus of o.loci, not of the window; run.keep picks the window's loci out of
    // this list.
    const std::vector<int> widths = phenotype_widths(table, o.loci);
    for (std::size_t i = from; i < s.plan.windows.size(); ++i) {
        const scan_window& window = s.plan.windows[i];
        window_state state;
        planned_run run;
        run.kind = unit_kind::linkmap;
        run.loci.push_back(o.loci[0]);
        // keep holds indices into o.loci, and the trait is index 0 there.
        run.keep.push_back(0);
        std::vector<double> marker_cm;
        for (std::size_t m = window.first; m < window.first + window.count; ++m) {
            const scan_marker& marker = s.map[window.chromosome].markers[m];
            run.loci.push_back(marker.name);
            marker_cm.push_back(marker.cm);
            // The search starts past the trait but the index counts from it: a marker that stands
            // at o.loci[2] gives 2.
            const auto at = std::find(o.loci.begin() + 1, o.loci.end(), marker.name);
            run.keep.push_back(static_cast<int>(at - o.loci.begin()));
        }
        // Must be pushed before the positions' points, since take_outcome and gathered take point
        // 0 as the reference.
        state.points.push_back(reference_point(marker_cm, o.mapping, o.ratio));
        for (std::size_t p = 0; p < s.plan.positions.size(); ++p) {
            if (s.plan.positions[p].window != static_cast<int>(i))
                continue;
            // Both lists are pushed in the same step, which keeps the shift of one between them.
            state.positions.push_back(p);
            state.points.push_back(point_at(marker_cm, s.plan.positions[p].cm, o.mapping, o.ratio));
        }
        // Full size from the start, so that batches can fill their own families' slots in whatever
        // order they finish.
        state.likes.assign(state.points.size(), std::vector<double>(s.pedigrees.size()));
        std::string par;
        // The reporter's code is looked at too, so that an error reported without a false return
        // also stops here, before this round's units are written.
        if (!par_text(table, run.loci, "the parameter file of window " + std::to_string(i + 1), par) ||
            reporter.last_code() != 0)
            return false;
        // Units are numbered by window, then point, then batch. With two batches, the first
        // window's point 0 has units 1 and 2 and its point 1 has units 3 and 4.
        for (std::size_t k = 0; k < state.points.size(); ++k) {
            run.number = static_cast<int>(i + 1);
            run.linkmap = state.points[k].trailer;
            run.varied = static_cast<int>(state.points[k].beside);
            run.shown = point_shown(o, s, window, k, state);
            // The parameter file depends on the point but not on the families, so one text serves
            // all batches of the point.
            const std::string datafile = linkmap_datafile(par, run.linkmap);
            for (std::size_t b = 0; b < s.batches.size(); ++b) {
                const family_batch& batch = s.batches[b];
                unit_description d = describe_unit(run, s.next_unit++, static_cast<int>(b + 1),
                                                   {programs.unknown, programs.analysis}, o.timeout);
                // The batch's slice of the per-family lists: first 150 and count 30 take entries
                // 150 to 179.
                d.pedigrees.assign(s.pedigrees.begin() + static_cast<long>(batch.first),
                                   s.pedigrees.begin() + static_cast<long>(batch.first + batch.count));
                d.families.assign(s.words.begin() + static_cast<long>(batch.first),
                                  s.words.begin() + static_cast<long>(batch.first + batch.count));
                unit_files files;
                std::string message;
                if (!make_unit_files(run, batch, s.texts, widths, datafile, files, message))
                    return reporter.fail(report_code::bad_input, "%s\n", message.c_str());
                // Comes last because the key is made from the finished description and files;
                // prepare_store builds the plan's key from these.
                d.key = unit_key(d, files);
                units.push_back({std::move(d), std::move(files), {i, k, b}});
                ++state.units;
            }
        }
        // Lands at index i, since earlier rounds pushed one state for each window before from.
        // unit_ref::window counts on it.
        s.windows.push_back(std::move(state));
    }
    return true;
}

// A unit's one point, read into its window's likelihoods.
void take_outcome(scan_state& s, const unit_ref& ref, const unit_outcome& outcome)
{
    window_state& w = s.windows[ref.window];
    // Added before the test of ok, so the time of units that end after a failure is counted as
    // well.
    w.seconds += outcome.seconds;
    // The first failure stands; a later one must not replace its message or its too_big.
    if (!w.ok)
        return;
    // Every kind of failure passes here, also an output file that does not read, so each message
    // is searched for the words of exhausted memory.
    auto fail = [&](const std::string& program, const std::string& message) {
        w.ok = false;
        w.too_big = ran_out_of_memory(message);
        w.failure = program + ": " + message;
    };
    if (!outcome.ok)
        return fail(outcome.program.empty() ? "linkmap" : outcome.program, outcome.message);
    const family_batch& batch = s.batches[ref.batch];
    // The batch's own numbers in batch order, so that entry f of what is read belongs to family
    // batch.first + f.
    const std::vector<int32_t> pedigrees(s.pedigrees.begin() + static_cast<long>(batch.first),
                                         s.pedigrees.begin() + static_cast<long>(batch.first + batch.count));
    std::vector<likelihood_point> read;
    std::string message;
    if (!read_outfile(outcome.outfile, "outfile.dat", pedigrees, false, read, message))
        return fail("linkmap", message);
    // A unit evaluates a single point, so another count means the file does not belong to this
    // plan.
    if (read.size() != 1)
        return fail("linkmap",
                    "outfile.dat: " + std::to_string(read.size()) + " points, and the run was to evaluate one");
    // Compares the point read with the planned one before its likelihoods are used; a value from
    // another position would otherwise be stored under this one.
    if (!read_as_planned(w.points[ref.point], read.front(), message))
        return fail("linkmap", message);
    // Point 0 puts the trait off the map: every location score is measured
    // against it.
    if (ref.point == 0)
        if (std::string zero = zero_reference_failure(pedigrees, read.front().log10_likes); !zero.empty())
            return fail("linkmap", zero);
    // Moves from the batch's numbering to the scan's: with batch.first 150, entry 2 goes to family
    // 152.
    for (std::size_t f = 0; f < batch.count; ++f)
        w.likes[ref.point][batch.first + f] = read.front().log10_likes[f];
}

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// folders and refs are parallel, and the engine's index i serves for both. Failed units are kept
// in their window_state; the result only tells whether the engine itself could work.
bool execute_window_units(const linkprep_options& o, scan_state& s, const std::vector<std::string>& folders,
                          const std::vector<unit_ref>& refs)
{
    // A scan of a single window prints nothing unless it fails. A retry has made the plan longer,
    // so its rounds do report.
    const bool progress = s.plan.windows.size() > 1;
    std::size_t kept = 0;
    // Changes s and kept without a lock, so the engine has to call it for one unit at a time.
    auto finished = [&](std::size_t i, const unit_outcome& outcome, bool executed) {
        kept += executed ? 0 : 1;
        take_outcome(s, refs[i], outcome);
        const std::size_t w = refs[i].window;
        window_state& state = s.windows[w];
        // Units of several windows may end interleaved; the line is printed only at the window's
        // last unit, when its time is complete.
        if (++state.finished != state.units || (!progress && state.ok))
            return;
        const std::string head =
            "window " + std::to_string(w + 1) + " (" + window_loci(s.map, s.plan.windows[w]) + ")";
        if (state.ok)
            std::fprintf(stderr, "%s: done in %s s\n", head.c_str(), seconds_text(state.seconds).c_str());
        else
            std::fprintf(stderr, "%s: %s\n", head.c_str(), state.failure.c_str());
    };
    // 0 jobs means none were asked for. The standard lets hardware_concurrency return 0 when it
    // cannot tell, hence the floor of one.
    const unsigned jobs =
        o.jobs > 0 ? static_cast<unsigned>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
    const bool usable = execute_locally(folders, jobs, finished);
    if (o.resume)
        std::fprintf(stderr, "linkprep: %zu of %zu units kept from the earlier run, %zu run now\n", kept,
                     folders.size(), folders.size() - kept);
    return usable;
}

// The store for this scan: kept for --resume when it holds the same first
// units, else emptied. 0 or the code to end with.
int prepare_store(const linkprep_options& o, runs_store& store, const std::vector<made_unit>& first)
{
    // Only the first round's units go into the key: later windows depend on which of these fail,
    // so they are not known yet. The order of the units counts.
    std::string keys;
    for (const made_unit& u : first)
        keys += u.description.key + "\n";
    const std::string plan_key = content_key({"multipoint", keys});
    const std::string kept = store.plan_key();
    // An empty kept key is no conflict: the scan then starts as new, even with --resume.
    if (o.resume && !kept.empty() && kept != plan_key)
        return reporter.fail_with_code(report_code::bad_request,
                                       "linkprep: %s holds the runs of other inputs or options, which --resume "
                                       "cannot take; run without --resume to start again\n",
                                       store.folder().c_str());
    if (!o.resume && !store.clear())
        return failure();
    return store.set_plan_key(plan_key) ? 0 : failure();
}

// The fraction beside the trait at each position, as its run has it.
std::vector<double> position_thetas(const scan_state& s)
{
    // A position that no window holds keeps the fraction 0.
    std::vector<double> thetas(s.plan.positions.size(), 0.0);
    // Windows are visited oldest first, so a position handed to a smaller window ends with that
    // retry's fraction.
    for (const window_state& w : s.windows)
        for (std::size_t k = 0; k < w.positions.size(); ++k)
            thetas[w.positions[k]] = w.points[k + 1].trailer.fractions[w.points[k + 1].beside];
    return thetas;
}

// The location scores of the windows that succeeded, by position.
position_lods gathered(const scan_state& s)
{
    // A position that no window scored keeps an empty list, which summary_of passes over.
    position_lods lods(s.plan.positions.size());
    for (const window_state& w : s.windows) {
        // A failed window's likelihoods are incomplete, and its positions may be scored by a
        // retry, which would append a second set of families here.
        if (!w.ok)
            continue;
        for (std::size_t k = 0; k < w.positions.size(); ++k) {
            std::vector<double>& at = lods[w.positions[k]];
            // Log10 likelihoods subtract to a lod: -20.5 at the position against -22.0 off the map
            // gives 1.5.
            for (std::size_t f = 0; f < w.likes[k + 1].size(); ++f)
                at.push_back(as_written(w.likes[k + 1][f] - w.likes[0][f]));
        }
    }
    return lods;
}

std::string summary_of(const linkprep_options& o, const scan_state& s, const position_lods& lods,
                       std::size_t families, const std::string& base)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "Analysis of %s: a multipoint scan over %zu %s, windows of %d markers, positions %s cM apart "
                  "(%s map function)\n",
                  base.c_str(), families, families == 1 ? "family" : "families", o.window, cm_text(o.step).c_str(),
                  map_function_name(o.mapping));
    std::string text = line;
    // next_unit is one past the last number used, so the value 2 stands for a single unit. Windows
    // that were retried count here too.
    std::snprintf(line, sizeof line, "  %zu %s on %zu %s, %zu LINKMAP %s in %d %s\n", s.plan.positions.size(),
                  s.plan.positions.size() == 1 ? "position" : "positions", s.map.size(),
                  s.map.size() == 1 ? "chromosome" : "chromosomes", s.plan.windows.size(),
                  s.plan.windows.size() == 1 ? "window" : "windows", s.next_unit - 1,
                  s.next_unit == 2 ? "unit" : "units");
    text += line;
    // -1 means nothing is scored yet. The two maxima are tracked apart because they can fall on
    // different positions.
    int best_lod = -1, best_hlod = -1;
    position_score lod_max, hlod_max;
    for (std::size_t p = 0; p < lods.size(); ++p) {
        if (lods[p].empty())
            continue;
        const position_score sc = score_of(lods[p]);
        // Strictly greater, so the first of several equal positions is the one named.
        if (best_lod < 0 || sc.lod > lod_max.lod)
            best_lod = static_cast<int>(p), lod_max = sc;
        if (best_hlod < 0 || sc.hlod > hlod_max.hlod)
            best_hlod = static_cast<int>(p), hlod_max = sc;
    }
    auto where = [&](int p) {
        const scan_position& at = s.plan.positions[static_cast<std::size_t>(p)];
        return "chromosome " + s.map[at.chromosome].name + " at " + cm_text(at.cm) + " cM";
    };
    // The first scored position sets both indices, so testing one covers the other.
    if (best_lod >= 0) {
        text += "  maximum lod " + lod_text(lod_max.lod) + " on " + where(best_lod) + "\n";
        std::snprintf(line, sizeof line, "  maximum HLOD %.3f at alpha %.2f on ", hlod_max.hlod, hlod_max.alpha);
        text += line + where(best_hlod) + "\n";
    }
    std::size_t retried = 0;
    for (const window_state& w : s.windows)
        retried += !w.ok && w.too_big ? 1 : 0;
    if (retried > 0)
        text += "  " + std::to_string(retried) + (retried == 1 ? " window was" : " windows were") +
                " too large for fastlink and " + (retried == 1 ? "was" : "were") +
                " tried again one marker smaller\n";
    text += "\n  window  positions  result  loci\n";
    for (std::size_t w = 0; w < s.windows.size(); ++w) {
        const window_state& r = s.windows[w];
        std::snprintf(line, sizeof line, "%8zu  %9zu  %-6s  ", w + 1, r.positions.size(),
                      r.ok ? "done" : "failed");
        text += line + window_loci(s.map, s.plan.windows[w]) + "\n";
        if (!r.ok)
            text += "          " + r.failure + "\n";
        if (!r.note.empty())
            text += "          " + r.note + "\n";
    }
    const std::vector<std::string> missing = unscored_positions(s.map, s.plan, lods);
    if (!missing.empty()) {
        text += "\n  " + std::to_string(missing.size()) + (missing.size() == 1 ? " position" : " positions") +
                " not scored:";
        for (const std::string& m : missing)
            text += " " + m;
        text += "\n";
    }
    text += "\n  Scan table: " + base + ".scan.tsv\n";
    return text;
}

// The map, the plan and the batches; 0 or the code to end with.
int plan_scan_of(const linkprep_options& o, const locus_table& table, const std::vector<run_family>& families,
                 const analysis_places& places, std::string& pedigree, scan_state& s,
                 std::vector<std::string>& written)
{
    std::string map_text, message;
    // The first locus is the trait, which has no place on the map.
    const std::vector<std::string> markers(o.loci.begin() + 1, o.loci.end());
    if (!read_whole(o.input.map_file, map_text))
        return reporter.fail_with_code(report_code::file_error, "Could not open file %s\n",
                                       o.input.map_file.c_str());
    if (!read_scan_map(map_text, o.input.map_file, markers, s.map, message))
        return reporter.fail_with_code(report_code::bad_input, "linkprep: %s\n", message.c_str());
    if (!read_whole(places.pedigree_file, pedigree))
        return reporter.fail_with_code(report_code::file_error, "Could not open file %s\n",
                                       places.pedigree_file.c_str());
    // Stands before the blocks are cut and the batches planned, so a study that fails the checks
    // ends without either.
    if (int code = check_before_runs(o, table, families, places, pedigree, written))
        return code;
    s.blocks = family_blocks(pedigree);
    std::vector<plan_family> planned;
    for (std::size_t f = 0; f < s.blocks.size(); ++f) {
        s.texts.push_back(s.blocks[f].text);
        s.pedigrees.push_back(s.blocks[f].pedigree);
        // Falls back on the pedigree number when there are fewer families than blocks.
        s.words.push_back(f < families.size() ? families[f].word : std::to_string(s.blocks[f].pedigree));
        planned.push_back({s.blocks[f].pedigree, s.words.back(), s.blocks[f].persons});
    }
    plan_limits limits;
    limits.max_pedigrees = static_cast<std::size_t>(o.max_pedigrees);
    limits.max_persons = static_cast<std::size_t>(o.max_persons);
    // Batches hold whole families, so the limits can be impossible to meet; that ends the run
    // before the store is opened.
    if (!batch_families(planned, limits, s.batches, message))
        return reporter.fail_with_code(report_code::bad_input, "linkprep: %s; nothing was run\n", message.c_str());
    s.plan = plan_scan(s.map, static_cast<std::size_t>(o.window), o.step);
    return 0;
}

} // namespace

// Returns 0 when every position was scored. With some missing it returns failed_run_code although
// the tables are staged; any other code means an early end.
int run_multipoint(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                   const std::vector<run_family>& families, const analysis_places& places, runs_store& store,
                   std::vector<std::string>& written, std::string& summary)
{
    scan_state s;
    std::string pedigree;
    if (int code = plan_scan_of(o, table, families, places, pedigree, s, written))
        return code;
    // Each round runs the windows planned since the last; windows too
    // large for fastlink plan smaller ones for the next.
    if (!store.open())
        return failure();
    // from is the first window not yet run. The loop ends when a round adds no windows.
    for (std::size_t from = 0; from < s.plan.windows.size();) {
        std::vector<made_unit> units;
        if (!make_window_units(o, programs, table, s, from, units))
            return failure();
        // Only in the first round: clearing the store later would remove the units already
        // finished.
        if (from == 0)
            if (int code = prepare_store(o, store, units))
                return code;
        std::vector<std::string> folders;
        std::vector<unit_ref> refs;
        for (made_unit& u : units) {
            folders.push_back(store.unit_folder(u.description.number));
            refs.push_back(u.ref);
            if (!write_unit(folders.back(), u.description, u.files))
                return failure();
        }
        if (!execute_window_units(o, s, folders, refs))
            return failure();
        // Looks at this round's windows alone; older failures have been replanned already and
        // would be planned twice.
        std::vector<std::size_t> failed;
        for (std::size_t w = from; w < s.windows.size(); ++w)
            if (!s.windows[w].ok && s.windows[w].too_big)
                failed.push_back(w);
        // Taken before replanning, so that it is the index of the first window added.
        const std::size_t next = s.plan.windows.size();
        replan_smaller(s.map, s.plan, failed);
        // A window of 3 markers is noted as handed to windows of 2; one of a single marker has
        // nowhere to go.
        for (std::size_t f : failed)
            s.windows[f].note = s.plan.windows[f].count > 1
                                    ? "too large for fastlink: its positions went to windows of " +
                                          std::to_string(s.plan.windows[f].count - 1) + " markers"
                                    : "too large for fastlink, and no window is smaller";
        from = next;
    }

    const position_lods lods = gathered(s);
    const std::vector<std::string> missing = unscored_positions(s.map, s.plan, lods);
    // Reported but not returned: the positions that were scored still go into the outputs.
    if (!missing.empty())
        reporter.report(report_code::analysis_run_failed, "linkprep: %zu %s of the scan %s not scored\n",
                        missing.size(), missing.size() == 1 ? "position" : "positions",
                        missing.size() == 1 ? "was" : "were");
    std::string told = summary_of(o, s, lods, families.size(), places.base);
    // Drawn before the tables are staged, so a figure that fails ends the run with none of the
    // three texts written here.
    if (!o.scan_plot.empty())
        if (int code = draw_scan_figure(multipoint_figure(s.map, s.plan, lods), places.base, o.scan_plot,
                                        *places.outputs, told))
            return code;
    // The order matters: the summary is taken from entry 2 below.
    const std::pair<std::string, std::string> outputs[] =
        {{places.base + ".scan.tsv", multipoint_scan_text(s.map, s.plan, lods)},
         {places.base + ".lods.tsv", multipoint_lod_table_text(s.map, s.plan, lods, position_thetas(s), families)},
         {places.base + ".summary.txt", told}};
    for (const auto& [leaf, text] : outputs) {
        if (!places.outputs->write(places.directory + leaf, text))
            return reporter.fail_with_code(report_code::file_error, "%s\n", places.outputs->error().c_str());
        // Listed only after its write succeeded, so written names no output that failed.
        written.push_back(leaf);
    }
    summary = outputs[2].second;
    return missing.empty() ? 0 : failed_run_code;
}
