#include "linkprep/analysis_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "hetlod/plot/lod_plot.h"
#include "linkprep/fastlink_output.h"
#include "linkprep/linkage_files.h"
#include "linkprep/lod_table.h"
#include "linkprep/multipoint_run.h"
#include "linkprep/options.h"
#include "linkprep/program_runs.h"
#include "linkprep/run_inputs.h"
#include "linkprep/run_summary.h"
#include "loci/par_writer.h"
#include "support/error_reporter.h"

namespace {

struct run_spec {
    std::string loci;
    // The loci in the order of the run's files, to name unknown's numbers;
    // empty for LINKMAP, whose order differs from the files'.
    std::vector<std::string> names;
    std::string folder;
    bool linkmap = false;
    int varied = 0;
    int position = 0;
};

struct run_outcome {
    bool ok = false;
    std::string program;
    int32_t pedigree = 0;
    std::string message;
    std::vector<likelihood_point> points;
    double seconds = 0.0;
};

bool ran_well(const std::string& folder, const std::string& program, const char* log, run_outcome& out)
{
    out.program = program_name(program);
    return program_ran_well(folder, program, log, out.message);
}

run_outcome execute(const run_spec& spec, const fastlink_programs& programs, const std::vector<int32_t>& pedigrees)
{
    const auto start = std::chrono::steady_clock::now();
    run_outcome out;
    auto finish = [&](bool ok) {
        out.ok = ok;
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return out;
    };
    if (!ran_well(spec.folder, programs.unknown, "unknown.log", out))
        return finish(false);
    std::string log;
    read_text(spec.folder + "/unknown.log", log);
    std::vector<unknown_error> errors = unknown_errors(log);
    if (!errors.empty()) {
        out.pedigree = errors.front().pedigree;
        out.message = errors.front().text;
        return finish(false);
    }
    if (!ran_well(spec.folder, programs.analysis, "analysis.log", out))
        return finish(false);
    std::string text;
    if (!read_text(spec.folder + "/outfile.dat", text)) {
        out.message = "wrote no outfile.dat: " + last_words(spec.folder, "analysis.log");
        return finish(false);
    }
    if (!read_outfile(text, "outfile.dat", pedigrees, !spec.linkmap, out.points, out.message))
        return finish(false);
    return finish(true);
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// A lod score as the files write it, so that every file and the summary's
// analysis work from the same numbers.
double as_written(double lod)
{
    return std::strtod(lod_text(lod).c_str(), nullptr);
}

// MLINK's first point is its reference at θ 0.5 of the varied fraction;
// the others are the grid.
bool mlink_lods(const run_outcome& outcome, std::size_t families, run_result& result)
{
    const std::vector<likelihood_point>& points = outcome.points;
    if (points.front().thetas.front() != 0.5) {
        result.failure = "outfile.dat:" + std::to_string(points.front().line) + ": the first THETAS is " +
                         theta_text(points.front().thetas.front()) + ", not mlink's reference 0.500";
        return false;
    }
    result.lods.assign(families, {});
    for (std::size_t p = 1; p < points.size(); ++p) {
        result.points.push_back(points[p].thetas.front());
        for (std::size_t f = 0; f < families; ++f)
            result.lods[f].push_back(as_written(points[p].lods[f]));
    }
    return true;
}

// unknown numbers the loci of the run's files; the name is added.
std::string with_locus_name(std::string text, const std::vector<std::string>& names)
{
    const std::string marker = "for locus ";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos)
        return text;
    std::size_t end = at + marker.size();
    std::size_t number = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        number = number * 10 + static_cast<std::size_t>(text[end++] - '0');
    if (number >= 1 && number <= names.size())
        text.insert(end, " (" + names[number - 1] + ")");
    return text;
}

std::string run_failure(const run_outcome& outcome, const run_spec& spec, const std::vector<run_family>& families)
{
    std::string text = outcome.program + ": ";
    if (outcome.pedigree != 0) {
        text += "pedigree " + std::to_string(outcome.pedigree);
        for (const run_family& f : families)
            if (f.number == outcome.pedigree)
                text += " (family " + f.word + ")";
        text += ": ";
    }
    return text + with_locus_name(outcome.message, spec.names);
}

// The runs of the kind asked for, with their data and pedigree files.
bool prepare_runs(const linkprep_options& o, const locus_table& table, const std::string& pedigree_file,
                  const std::string& area, std::vector<run_spec>& specs)
{
    std::string pedigree;
    if (!read_text(pedigree_file, pedigree))
        return reporter.fail(report_code::file_error, "Could not open file %s\n", pedigree_file.c_str());
    const std::size_t n = o.loci.size();
    auto folder_of = [&](std::size_t i) { return area + "/run-" + std::to_string(i + 1); };
    auto make = [&](const run_spec& spec, const std::string& pedfile) {
        if (mkdir(spec.folder.c_str(), 0700) != 0 || !write_text(spec.folder + "/pedfile.dat", pedfile))
            return reporter.fail(report_code::file_error, "Could not write the work folder %s: %s\n",
                                 spec.folder.c_str(), std::strerror(errno));
        return true;
    };
    // The parameter file of a run's loci, in the run's own folder.
    auto par_of = [&](const run_spec& spec, const std::vector<std::string>& names, std::string& par) {
        std::string name = spec.folder + "/run";
        write_par(table, name, names);
        if (reporter.last_code() != 0)
            return false;
        if (!read_text(name, par))
            return reporter.fail(report_code::file_error, "Could not open file %s\n", name.c_str());
        return true;
    };
    auto datafile = [&](const run_spec& spec, const std::string& text) {
        if (text.empty() || !write_text(spec.folder + "/datafile.dat", text))
            return reporter.fail(report_code::file_error, "Could not write %s/datafile.dat\n",
                                 spec.folder.c_str());
        return true;
    };

    if (o.run_kind == analysis_kind::two_point) {
        const std::vector<int> widths = phenotype_widths(table, o.loci);
        for (std::size_t k = 1; k < n; ++k) {
            run_spec spec;
            spec.folder = folder_of(k - 1);
            const std::vector<std::string> names{o.loci[0], o.loci[k]};
            spec.loci = names[0] + " " + names[1];
            spec.names = names;
            std::string pedfile, message, par;
            const int keep[] = {0, static_cast<int>(k)};
            if (!select_loci(pedigree, pedigree_file, widths, keep, pedfile, message))
                return reporter.fail(report_code::bad_input, "%s\n", message.c_str());
            if (!make(spec, pedfile) || !par_of(spec, names, par))
                return false;
            if (!datafile(spec, mlink_datafile(par, {o.theta_start, {}, o.theta_increment, o.theta_stop})))
                return false;
            specs.push_back(std::move(spec));
        }
        return true;
    }
    if (o.run_kind == analysis_kind::linkmap) {
        const std::vector<linkmap_place> places = linkmap_places(static_cast<int>(n), o.thetas, o.ratio);
        for (std::size_t r = 0; r < places.size(); ++r) {
            const linkmap_place& place = places[r];
            run_spec spec;
            spec.folder = folder_of(r);
            spec.linkmap = true;
            spec.varied = place.varied;
            spec.position = place.position;
            for (std::size_t j = 0; j < n; ++j) {
                if (j != 0)
                    spec.loci += (spec.loci.empty() ? "" : " ") + o.loci[j];
                if (static_cast<int>(j) == place.position)
                    spec.loci += (spec.loci.empty() ? "[" : " [") + o.loci[0] + "]";
            }
            std::string par;
            if (!make(spec, pedigree) || !par_of(spec, o.loci, par) ||
                !datafile(spec, linkmap_datafile(par, place.trailer)))
                return false;
            specs.push_back(std::move(spec));
        }
        return true;
    }
    run_spec spec;
    spec.folder = folder_of(0);
    spec.loci = joined(o.loci);
    spec.names = o.loci;
    std::string par;
    if (!make(spec, pedigree) || !par_of(spec, o.loci, par) ||
        !datafile(spec, mlink_datafile(par, {o.theta_start, o.thetas, o.theta_increment, o.theta_stop})))
        return false;
    specs.push_back(std::move(spec));
    return true;
}

// Location scores: each family's log10 likelihood against its likelihood
// with locus 1 off the map (θ 0.5 beside it), which the run before the map
// and the run after it both evaluate.
void linkmap_lods(const std::vector<run_spec>& specs, const std::vector<run_outcome>& outcomes,
                  std::size_t families, std::vector<run_result>& results)
{
    const std::vector<double>* reference = nullptr;
    for (std::size_t r = 0; r < specs.size() && reference == nullptr; ++r) {
        if (!outcomes[r].ok)
            continue;
        for (const likelihood_point& p : outcomes[r].points)
            if (p.thetas[static_cast<std::size_t>(specs[r].varied)] == 0.5) {
                reference = &p.log10_likes;
                break;
            }
    }
    for (std::size_t r = 0; r < specs.size(); ++r) {
        run_result& result = results[r];
        if (!result.ok)
            continue;
        if (reference == nullptr) {
            result.ok = false;
            result.failure =
                "no run placed locus 1 off the map (theta 0.5), so there is no reference for the "
                "location scores";
            continue;
        }
        result.lods.assign(families, {});
        for (const likelihood_point& p : outcomes[r].points) {
            const std::size_t varied = static_cast<std::size_t>(specs[r].varied);
            if (varied >= p.thetas.size()) {
                result.ok = false;
                result.failure = "outfile.dat:" + std::to_string(p.line) + ": " + std::to_string(p.thetas.size()) +
                                 " recombination values, and the run needs " + std::to_string(varied + 1);
                break;
            }
            result.points.push_back(p.thetas[varied]);
            for (std::size_t f = 0; f < families; ++f)
                result.lods[f].push_back(as_written(p.log10_likes[f] - (*reference)[f]));
        }
    }
}

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

} // namespace

bool find_fastlink_programs(const linkprep_options& o, fastlink_programs& programs)
{
    const bool linkmap = o.run_kind == analysis_kind::linkmap || o.run_kind == analysis_kind::multipoint;
    const char* analysis = linkmap ? "linkmap" : "mlink";
    for (const char* name : {"unknown", analysis}) {
        std::string path = locate(name, o.program_dir);
        if (path.empty()) {
            if (o.program_dir.empty())
                reporter.report(report_code::bad_request,
                                "linkprep: %s is not on PATH; Debian's fastlink package provides it\n", name);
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

int run_analysis(const linkprep_options& o, const fastlink_programs& programs, const locus_table& table,
                 const std::vector<run_family>& families, const std::string& pedigree_file,
                 const std::string& base, const std::string& plot_path, std::vector<std::string>& written,
                 std::string& summary)
{
    if (o.run_kind == analysis_kind::multipoint)
        return run_multipoint(o, programs, table, families, pedigree_file, base, written, summary);
    work_area area;
    if (area.path().empty())
        return reporter.fail_with_code(report_code::file_error,
                                       "Could not create a work folder for the runs: %s\n", std::strerror(errno));
    std::vector<run_spec> specs;
    if (!prepare_runs(o, table, pedigree_file, area.path(), specs))
        return reporter.last_code() != 0 ? reporter.last_code() : 2;

    std::vector<int32_t> pedigrees;
    for (const run_family& f : families)
        pedigrees.push_back(f.number);

    const std::size_t total = specs.size();
    std::vector<run_outcome> outcomes(total);
    std::vector<run_result> results(total);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable finished_one;
    std::deque<std::size_t> finished;
    unsigned jobs = o.jobs > 0 ? static_cast<unsigned>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, total));
    auto work = [&] {
        for (std::size_t i = next++; i < total; i = next++) {
            run_outcome outcome = execute(specs[i], programs, pedigrees);
            std::lock_guard<std::mutex> guard(lock);
            outcomes[i] = std::move(outcome);
            finished.push_back(i);
            finished_one.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < jobs; ++w) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads than asked for: the others share the work
        }
    }
    if (workers.empty())
        work();

    // Messages and progress come from this thread alone, as each run ends.
    for (std::size_t done = 0; done < total; ++done) {
        std::size_t i = 0;
        {
            std::unique_lock<std::mutex> guard(lock);
            finished_one.wait(guard, [&] { return !finished.empty(); });
            i = finished.front();
            finished.pop_front();
        }
        run_result& result = results[i];
        result.number = static_cast<int>(i + 1);
        result.loci = specs[i].loci;
        result.linkmap = specs[i].linkmap;
        result.seconds = outcomes[i].seconds;
        result.ok = outcomes[i].ok;
        if (!result.ok)
            result.failure = run_failure(outcomes[i], specs[i], families);
        else if (!specs[i].linkmap && !mlink_lods(outcomes[i], families.size(), result))
            result.ok = false;
        const std::string head =
            "run " + std::to_string(i + 1) + " of " + std::to_string(total) + " (" + result.loci + ")";
        if (!result.ok)
            reporter.report(report_code::analysis_run_failed, "linkprep: %s failed: %s\n", head.c_str(),
                            result.failure.c_str());
        else if (total > 1)
            std::fprintf(stderr, "%s: done in %s s\n", head.c_str(), seconds_text(result.seconds).c_str());
    }
    for (std::thread& w : workers)
        w.join();
    if (o.run_kind == analysis_kind::linkmap) {
        std::vector<bool> before(total);
        for (std::size_t r = 0; r < total; ++r)
            before[r] = results[r].ok;
        linkmap_lods(specs, outcomes, families.size(), results);
        for (std::size_t r = 0; r < total; ++r)
            if (before[r] && !results[r].ok)
                reporter.report(report_code::analysis_run_failed, "linkprep: run %zu of %zu (%s) failed: %s\n",
                                r + 1, total, results[r].loci.c_str(), results[r].failure.c_str());
    }

    summary_input input;
    input.base = base;
    input.kind = o.run_kind == analysis_kind::linkmap ? "LINKMAP" : "MLINK";
    input.families = families;
    bool all_ok = true;
    for (const run_result& r : results) {
        all_ok = all_ok && r.ok;
        std::string leaf;
        if (fits_hetlod(r)) {
            leaf = base + "." + std::to_string(r.number) + ".hetlod";
            if (!write_text(leaf, hetlod_answers(r)))
                return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", leaf.c_str());
            written.push_back(leaf);
        }
        input.answer_files.push_back(leaf);
    }
    input.runs = std::move(results);
    const std::string table_leaf = base + ".lods.tsv";
    const std::string summary_leaf = base + ".summary.txt";
    std::string text = summary_text(input);
    if (!plot_path.empty()) {
        std::vector<run_lods> drawn;
        for (const run_result& r : input.runs)
            if (r.ok)
                drawn.push_back(lods_of(r, families));
        if (drawn.empty()) {
            text += "\nNo plot: no run succeeded.\n";
        } else {
            const plot_outcome plotted = plot_runs(drawn, plot_path);
            if (!plotted.ok)
                return reporter.fail_with_code(report_code::file_error, "linkprep: could not draw %s: %s\n",
                                               o.plot.c_str(), plotted.message.c_str());
            text += "\nPlot, a page per run that succeeded:";
            for (const std::string& page : plot_files(o.plot, drawn.size()))
                text += " " + page;
            text += "\n";
        }
    }
    if (!write_text(table_leaf, lod_table_text(input.runs, families)))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", table_leaf.c_str());
    written.push_back(table_leaf);
    if (!write_text(summary_leaf, text))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", summary_leaf.c_str());
    written.push_back(summary_leaf);
    summary = text;
    return all_ok ? 0 : failed_run_code;
}
