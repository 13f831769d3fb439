/*
 * Builds a figure with one panel per chromosome, from two-point runs or from multipoint positions,
 * and draws it to a staged output. Both builders gather the chromosome names first, have panels_of
 * lay out the panels in the figure's order, and then fill them through its index from name to
 * panel. draw_scan_figure takes the finished figure, adds the title and notes the plot in the
 * summary text; it stages the file but does not publish it.
 */
#include "linkprep/scan_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "hetlod/plot/scan_of_runs.h"
#include "hetlod/plot/scan_plot.h"
#include "linkprep/run_summary.h"
#include "support/error_reporter.h"
#include "support/publish_set.h"

namespace {

// A figure with a panel for each chromosome named, in the figure's order;
// `index` finds a chromosome's panel.
scan_figure panels_of(const std::vector<std::string>& names, std::map<std::string, std::size_t>& index)
{
    scan_figure figure;
    for (const std::string& name : chromosome_order(names)) {
        // The size is read before the panel is added, so it is the index that the panel on the
        // next line gets.
        index.emplace(name, figure.chromosomes.size());
        figure.chromosomes.emplace_back().name = name;
    }
    return figure;
}

// A two-point run's marker: the last of its loci.
std::string run_marker(const run_result& run)
{
    // With loci "A B" the marker is B; a text without a space is taken whole.
    const std::size_t space = run.loci.find_last_of(' ');
    return space == std::string::npos ? run.loci : run.loci.substr(space + 1);
}

} // namespace

scan_figure two_point_figure(const std::vector<run_result>& runs)
{
    // Holds pointers into the caller's runs, which stay unchanged while the figure is built.
    std::vector<const run_result*> done;
    for (const run_result& r : runs)
        if (r.ok && !r.points.empty())
            done.push_back(&r);
    // One run without a chromosome makes the whole figure unmapped, with all runs in a single
    // unnamed panel. The check for an empty list is needed because all_of is true of no runs.
    const bool mapped = !done.empty() && std::all_of(done.begin(), done.end(),
                                                     [](const run_result* r) { return !r->chromosome.empty(); });
    std::vector<std::string> names;
    for (const run_result* r : done)
        names.push_back(mapped ? r->chromosome : std::string());
    std::map<std::string, std::size_t> index;
    scan_figure figure = panels_of(names, index);
    figure.mapped = mapped;
    for (const run_result* r : done) {
        figure_chromosome& c = figure.chromosomes[index[mapped ? r->chromosome : std::string()]];
        // Without a map the markers stand at 1, 2, 3 and so on in run order; the size is read
        // before this marker is added.
        const double at =
            mapped ? std::strtod(r->position.c_str(), nullptr) : static_cast<double>(c.markers.size() + 1);
        c.markers.push_back({run_marker(*r), at});
        const std::optional<analysis_result> test = admixture_test(*r);
        c.points.push_back({at, test->h1_lod, test->h2_lod, test->h2_alpha});
    }
    return figure;
}

scan_figure multipoint_figure(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                              const position_lods& lods)
{
    // The names must cover each chromosome looked up below, because operator[] on the index would
    // quietly enter a missing one as panel 0.
    std::vector<std::string> names;
    for (const scan_chromosome& c : map)
        names.push_back(c.name);
    std::map<std::string, std::size_t> index;
    scan_figure figure = panels_of(names, index);
    for (const scan_chromosome& c : map) {
        figure_chromosome& panel = figure.chromosomes[index[c.name]];
        panel.curve = true;
        for (const scan_marker& m : c.markers)
            panel.markers.push_back({m.name, m.cm});
    }
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t p = 0; p < plan.positions.size(); ++p) {
        // lods[p] belongs to positions[p], so the two run in step. The position's chromosome is an
        // index into `map`, and the panels may be in another order, hence the way through the
        // name.
        const scan_position& at = plan.positions[p];
        figure_chromosome& panel = figure.chromosomes[index[map[at.chromosome].name]];
        // A position without lods keeps its place on the curve with no value; a 0 there would read
        // as a real score.
        if (lods[p].empty()) {
            panel.points.push_back({at.cm, none, none, none});
            continue;
        }
        const position_score score = score_of(lods[p]);
        panel.points.push_back({at.cm, score.lod, score.hlod, score.alpha});
    }
    return figure;
}

int draw_scan_figure(scan_figure figure, const std::string& base, const std::string& path, publish_set& outputs,
                     std::string& summary)
{
    // Having nothing to draw is no error: the summary says so, and 0 is returned without staging a
    // file.
    if (figure.chromosomes.empty()) {
        summary += "\nNo scan plot: no run succeeded.\n";
        return 0;
    }
    const std::string file = outputs.stage(path);
    if (file.empty())
        return reporter.fail_with_code(report_code::file_error, "linkprep: could not draw %s: %s\n", path.c_str(),
                                       outputs.error().c_str());
    figure.title = "Scan: " + base;
    plot_options options;
    options.program = "linkprep";
    options.fault_code = code_number(report_code::file_error);
    // The drawing goes to the staged file, while the messages and the summary name the final path.
    const plot_outcome drawn = plot_scan(figure, path, file, options);
    if (!drawn.ok)
        return reporter.fail_with_code(report_code::file_error, "linkprep: could not draw %s: %s\n", path.c_str(),
                                       drawn.message.c_str());
    // Added only after the drawing has succeeded, so the caller has to write out the summary after
    // this call.
    summary += "\nScan plot: " + path + "\n";
    return 0;
}
