#include "linkprep/multipoint_run.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "linkprep/fastlink_output.h"
#include "linkprep/lod_table.h"
#include "linkprep/options.h"
#include "linkprep/program_runs.h"
#include "linkprep/run_inputs.h"
#include "linkprep/scan_map.h"
#include "linkprep/scan_table.h"
#include "linkprep/window_runs.h"
#include "loci/par_writer.h"
#include "support/error_reporter.h"

namespace {

struct window_run {
    std::string folder;
    // The trait, then the window's markers in map order.
    std::vector<std::string> names;
    std::vector<double> marker_cm;
    // The plan's positions that the window scores, in plan order.
    std::vector<std::size_t> positions;
    bool ok = false;
    // fastlink could not take the window: it needs more memory than it got.
    bool too_big = false;
    std::string failure;
    // lods[k][f]: family f at positions[k].
    std::vector<std::vector<double>> lods;
    double seconds = 0.0;
};

// fastlink's words when its memory runs out; a program killed by the
// system (9) or that overran its stack (11) ran out of it too.
const char* const out_of_memory_words[] = {"Problem with malloc", "not enough space", "use the slower version",
                                           "Memory allocation failure", "out of memory"};

// Whether the program ran out of memory; then `said` is its line that says so.
bool ran_out_of_memory(const std::string& folder, const char* log, const std::string& message, std::string& said)
{
    std::string text;
    read_text(folder + "/" + log, text);
    for (const char* words : out_of_memory_words) {
        const std::size_t at = text.find(words);
        if (at == std::string::npos)
            continue;
        const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        said = text.substr(start, text.find_first_of("\r\n", at) - start);
        return true;
    }
    return message.starts_with("ended by signal 9:") || message.starts_with("ended by signal 11:");
}

// A lod as the tables write it, so that every output works from the same numbers.
double as_written(double lod)
{
    return std::strtod(lod_text(lod).c_str(), nullptr);
}

class window_execution {
public:
    window_execution(window_run& w, const fastlink_programs& programs, const std::vector<int32_t>& pedigrees,
                     const linkprep_options& o, const std::string& par)
        : w_(w), programs_(programs), pedigrees_(pedigrees), o_(o), par_(par)
    {
    }

    void run(const std::vector<scan_position>& positions)
    {
        const auto start = std::chrono::steady_clock::now();
        w_.ok = unknown_ran() && points_ran(positions);
        w_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    bool fail(const std::string& program, const std::string& message, const char* log)
    {
        std::string said;
        w_.too_big = log != nullptr && ran_out_of_memory(w_.folder, log, message, said);
        w_.failure = program + ": " + message;
        if (!said.empty() && message.find(said) == std::string::npos)
            w_.failure += " (" + said + ")";
        return false;
    }

    bool unknown_ran()
    {
        // unknown reads the loci from the data file; the trailer is linkmap's alone.
        const window_point any = reference_point(w_.marker_cm, o_.mapping, o_.ratio);
        if (!write_text(w_.folder + "/datafile.dat", linkmap_datafile(par_, any.trailer)))
            return fail(program_name(programs_.unknown),
                        "could not write datafile.dat: " + std::string(std::strerror(errno)), nullptr);
        std::string message;
        if (!program_ran_well(w_.folder, programs_.unknown, "unknown.log", message))
            return fail(program_name(programs_.unknown), message, "unknown.log");
        std::string log;
        read_text(w_.folder + "/unknown.log", log);
        const std::vector<unknown_error> errors = unknown_errors(log);
        if (!errors.empty())
            return fail(program_name(programs_.unknown),
                        "pedigree " + std::to_string(errors.front().pedigree) + ": " + errors.front().text,
                        nullptr);
        return true;
    }

    // One linkmap run of one point: its per-family log10 likelihoods.
    bool point_ran(const window_point& point, std::vector<double>& likes)
    {
        const std::string linkmap = program_name(programs_.analysis);
        std::error_code ignored;
        for (const char* stale :
             {"outfile.dat", "stream.dat", "linksave", "linksave.outfile", "linksave.screen", "linksave.stream"})
            std::filesystem::remove(w_.folder + "/" + stale, ignored);
        if (!write_text(w_.folder + "/datafile.dat", linkmap_datafile(par_, point.trailer)))
            return fail(linkmap, "could not write datafile.dat: " + std::string(std::strerror(errno)), nullptr);
        std::string message;
        if (!program_ran_well(w_.folder, programs_.analysis, "linkmap.log", message))
            return fail(linkmap, message, "linkmap.log");
        std::string text;
        if (!read_text(w_.folder + "/outfile.dat", text))
            return fail(linkmap, "wrote no outfile.dat: " + last_words(w_.folder, "linkmap.log"), "linkmap.log");
        std::vector<likelihood_point> read;
        if (!read_outfile(text, "outfile.dat", pedigrees_, false, read, message))
            return fail(linkmap, message, nullptr);
        if (read.size() != 1)
            return fail(linkmap,
                        "outfile.dat: " + std::to_string(read.size()) + " points, and the run was to evaluate one",
                        nullptr);
        if (!read_as_planned(point, read.front(), message))
            return fail(linkmap, message, nullptr);
        likes = read.front().log10_likes;
        return true;
    }

    bool points_ran(const std::vector<scan_position>& positions)
    {
        std::vector<double> reference;
        if (!point_ran(reference_point(w_.marker_cm, o_.mapping, o_.ratio), reference))
            return false;
        for (std::size_t p : w_.positions) {
            std::vector<double> likes;
            if (!point_ran(point_at(w_.marker_cm, positions[p].cm, o_.mapping, o_.ratio), likes))
                return false;
            for (std::size_t f = 0; f < likes.size(); ++f)
                likes[f] = as_written(likes[f] - reference[f]);
            w_.lods.push_back(std::move(likes));
        }
        return true;
    }

    window_run& w_;
    const fastlink_programs& programs_;
    const std::vector<int32_t>& pedigrees_;
    const linkprep_options& o_;
    const std::string& par_;
};

struct scan_state {
    std::vector<scan_chromosome> map;
    scan_plan plan;
    std::vector<window_run> runs;
    // Per window of the plan: what became of it when it could not be run.
    std::vector<std::string> notes;
};

// The work folders of windows [from, to) with their pedigree and parameter files.
bool prepare_windows(const linkprep_options& o, const locus_table& table, const std::string& pedigree,
                     const std::string& pedigree_file, const std::string& area, scan_state& s, std::size_t from,
                     std::vector<std::string>& pars)
{
    const std::vector<int> widths = phenotype_widths(table, o.loci);
    for (std::size_t i = from; i < s.plan.windows.size(); ++i) {
        const scan_window& window = s.plan.windows[i];
        window_run run;
        run.folder = area + "/window-" + std::to_string(i + 1);
        run.names.push_back(o.loci[0]);
        std::vector<int> keep{0};
        for (std::size_t m = window.first; m < window.first + window.count; ++m) {
            const scan_marker& marker = s.map[window.chromosome].markers[m];
            run.names.push_back(marker.name);
            run.marker_cm.push_back(marker.cm);
            for (std::size_t k = 1; k < o.loci.size(); ++k)
                if (o.loci[k] == marker.name)
                    keep.push_back(static_cast<int>(k));
        }
        for (std::size_t p = 0; p < s.plan.positions.size(); ++p)
            if (s.plan.positions[p].window == static_cast<int>(i))
                run.positions.push_back(p);
        std::string pedfile, message, par_name = run.folder + "/window", par;
        if (!select_loci(pedigree, pedigree_file, widths, keep, pedfile, message))
            return reporter.fail(report_code::bad_input, "%s\n", message.c_str());
        if (mkdir(run.folder.c_str(), 0700) != 0 || !write_text(run.folder + "/pedfile.dat", pedfile))
            return reporter.fail(report_code::file_error, "Could not write the work folder %s: %s\n",
                                 run.folder.c_str(), std::strerror(errno));
        write_par(table, par_name, run.names);
        if (reporter.last_code() != 0)
            return false;
        if (!read_text(par_name, par))
            return reporter.fail(report_code::file_error, "Could not open file %s\n", par_name.c_str());
        pars.push_back(std::move(par));
        s.runs.push_back(std::move(run));
    }
    return true;
}

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Runs windows [from, end) on up to --jobs threads; a line per window on
// standard error as each ends.
void execute_windows(const linkprep_options& o, const fastlink_programs& programs,
                     const std::vector<int32_t>& pedigrees, scan_state& s, std::size_t from,
                     const std::vector<std::string>& pars)
{
    const std::size_t total = s.runs.size();
    std::atomic<std::size_t> next{from};
    std::mutex lock;
    auto work = [&] {
        for (std::size_t i = next++; i < total; i = next++) {
            window_execution(s.runs[i], programs, pedigrees, o, pars[i - from]).run(s.plan.positions);
            std::lock_guard<std::mutex> guard(lock);
            const window_run& r = s.runs[i];
            if (r.ok && total == 1)
                continue;
            std::fprintf(stderr, "window %zu (%s): %s\n", i + 1, window_loci(s.map, s.plan.windows[i]).c_str(),
                         r.ok ? ("done in " + seconds_text(r.seconds) + " s").c_str() : r.failure.c_str());
        }
    };
    unsigned jobs = o.jobs > 0 ? static_cast<unsigned>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, total - from));
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads than asked for: the others share the work
        }
    }
    if (workers.empty())
        work();
    for (std::thread& t : workers)
        t.join();
}

// Windows that fastlink could not take give their positions to smaller
// windows; other failures leave their positions unscored.
std::vector<std::size_t> too_big_windows(scan_state& s, std::size_t from)
{
    std::vector<std::size_t> failed;
    for (std::size_t i = from; i < s.runs.size(); ++i)
        if (!s.runs[i].ok && s.runs[i].too_big)
            failed.push_back(i);
    return failed;
}

std::string summary_of(const linkprep_options& o, const scan_state& s, const position_lods& lods,
                       const std::vector<run_family>& families, const std::string& base)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "Analysis of %s: a multipoint scan over %zu %s, windows of %d markers, positions %s cM apart "
                  "(%s map function)\n",
                  base.c_str(), families.size(), families.size() == 1 ? "family" : "families", o.window,
                  cm_text(o.step).c_str(), map_function_name(o.mapping));
    std::string text = line;
    std::snprintf(line, sizeof line, "  %zu positions on %zu %s, %zu LINKMAP windows\n", s.plan.positions.size(),
                  s.map.size(), s.map.size() == 1 ? "chromosome" : "chromosomes", s.plan.windows.size());
    text += line;
    int best_lod = -1, best_hlod = -1;
    position_score lod_max, hlod_max;
    for (std::size_t p = 0; p < lods.size(); ++p) {
        if (lods[p].empty())
            continue;
        const position_score sc = score_of(lods[p]);
        if (best_lod < 0 || sc.lod > lod_max.lod)
            best_lod = static_cast<int>(p), lod_max = sc;
        if (best_hlod < 0 || sc.hlod > hlod_max.hlod)
            best_hlod = static_cast<int>(p), hlod_max = sc;
    }
    auto where = [&](int p) {
        const scan_position& at = s.plan.positions[static_cast<std::size_t>(p)];
        return "chromosome " + s.map[at.chromosome].name + " at " + cm_text(at.cm) + " cM";
    };
    if (best_lod >= 0) {
        text += "  maximum lod " + lod_text(lod_max.lod) + " on " + where(best_lod) + "\n";
        std::snprintf(line, sizeof line, "  maximum HLOD %.3f at alpha %.2f on ", hlod_max.hlod, hlod_max.alpha);
        text += line + where(best_hlod) + "\n";
    }
    std::size_t retried = 0;
    for (const window_run& r : s.runs)
        retried += !r.ok && r.too_big ? 1 : 0;
    if (retried > 0)
        text += "  " + std::to_string(retried) + (retried == 1 ? " window was" : " windows were") +
                " too large for fastlink and " + (retried == 1 ? "was" : "were") +
                " tried again one marker smaller\n";
    text += "\n  window  positions  result  loci\n";
    for (std::size_t w = 0; w < s.runs.size(); ++w) {
        const window_run& r = s.runs[w];
        std::snprintf(line, sizeof line, "%8zu  %9zu  %-6s  ", w + 1, r.positions.size(),
                      r.ok ? "done" : "failed");
        text += line + window_loci(s.map, s.plan.windows[w]) + "\n";
        if (!r.ok)
            text += "          " + r.failure + "\n";
        if (!s.notes[w].empty())
            text += "          " + s.notes[w] + "\n";
    }
    const std::vector<std::string> missing = unscored_positions(s.map, s.plan, lods);
    if (!missing.empty()) {
        text += "\n  " + std::to_string(missing.size()) + " positions not scored:";
        for (const std::string& m : missing)
            text += " " + m;
        text += "\n";
    }
    text += "\n  Scan table: " + base + ".scan.tsv\n";
    return text;
}

} // namespace

int run_multipoint(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                   const std::vector<run_family>& families, const std::string& pedigree_file,
                   const std::string& base, std::vector<std::string>& written, std::string& summary)
{
    scan_state s;
    std::string map_text, message, pedigree;
    const std::vector<std::string> markers(o.loci.begin() + 1, o.loci.end());
    if (!read_text(o.map_path.empty() ? o.map : o.map_path, map_text))
        return reporter.fail_with_code(report_code::file_error, "Could not open file %s\n", o.map.c_str());
    if (!read_scan_map(map_text, o.map, markers, s.map, message))
        return reporter.fail_with_code(report_code::bad_input, "linkprep: %s\n", message.c_str());
    if (!read_text(pedigree_file, pedigree))
        return reporter.fail_with_code(report_code::file_error, "Could not open file %s\n", pedigree_file.c_str());
    s.plan = plan_scan(s.map, static_cast<std::size_t>(o.window), o.step);
    work_area area;
    if (area.path().empty())
        return reporter.fail_with_code(report_code::file_error,
                                       "Could not create a work folder for the runs: %s\n", std::strerror(errno));
    std::vector<int32_t> pedigrees;
    for (const run_family& f : families)
        pedigrees.push_back(f.number);

    for (std::size_t from = 0; from < s.plan.windows.size();) {
        std::vector<std::string> pars;
        if (!prepare_windows(o, table, pedigree, pedigree_file, area.path(), s, from, pars))
            return reporter.last_code() != 0 ? reporter.last_code() : 2;
        s.notes.resize(s.runs.size());
        execute_windows(o, programs, pedigrees, s, from, pars);
        const std::vector<std::size_t> failed = too_big_windows(s, from);
        const std::size_t next = s.plan.windows.size();
        replan_smaller(s.map, s.plan, failed);
        for (std::size_t f : failed)
            s.notes[f] = s.plan.windows[f].count > 1
                             ? "too large for fastlink: its positions went to windows of " +
                                   std::to_string(s.plan.windows[f].count - 1) + " markers"
                             : "too large for fastlink, and no window is smaller";
        from = next;
    }

    position_lods lods(s.plan.positions.size());
    for (const window_run& r : s.runs)
        if (r.ok)
            for (std::size_t k = 0; k < r.positions.size(); ++k)
                lods[r.positions[k]] = r.lods[k];
    const bool all_scored = unscored_positions(s.map, s.plan, lods).empty();
    if (!all_scored)
        reporter.report(report_code::analysis_run_failed, "linkprep: %zu positions of the scan were not scored\n",
                        unscored_positions(s.map, s.plan, lods).size());
    const std::pair<std::string, std::string> outputs[] =
        {{base + ".scan.tsv", scan_table_text(s.map, s.plan, lods)},
         {base + ".lods.tsv", multipoint_lod_table_text(s.map, s.plan, lods, families)},
         {base + ".summary.txt", summary_of(o, s, lods, families, base)}};
    for (const auto& [leaf, text] : outputs) {
        if (!write_text(leaf, text))
            return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", leaf.c_str());
        written.push_back(leaf);
    }
    summary = outputs[2].second;
    return all_scored ? 0 : failed_run_code;
}
