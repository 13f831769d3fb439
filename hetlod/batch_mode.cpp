/*
 * Runs the whole batch in memory before it touches an output: it reads all tables, checks that the
 * output names do not clash, analyses each run into report and table texts, and keeps the plot
 * pages if a plot is wanted. The texts and plots are then staged in one publish set and put in
 * place together. A report without a file name goes to standard output last. The steps pass an
 * `error` text along, and the first one that fails ends the batch with its message.
 */
#include "hetlod/batch_mode.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/lod_table_reader.h"
#include "hetlod/plot/lod_plot.h"
#include "hetlod/plot/scan_of_runs.h"
#include "hetlod/plot/scan_plot.h"
#include "hetlod/support_region.h"
#include "support/publish_set.h"

namespace {

// Returns the exit status 3, so that a caller can report and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "hetlod: %s\n", message.c_str());
    return 3;
}

// Every table, read whole before anything is written.
bool read_tables(const std::vector<std::string>& paths, std::vector<run_lods>& runs, std::string& error)
{
    for (const std::string& path : paths) {
        const bool from_stdin = path == "-";
        std::FILE* stream = from_stdin ? stdin : std::fopen(path.c_str(), "r");
        if (stream == nullptr) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        // The reader appends to `runs`, so the count before the call shows whether this table
        // added anything; a header without rows is an error, not an empty result.
        const std::size_t before = runs.size();
        error = read_lod_table(stream, from_stdin ? "standard input" : path, runs);
        // Standard input was not opened here, so it is left open.
        if (!from_stdin)
            std::fclose(stream);
        // An empty text from the reader means success. On an error, `runs` may already hold the
        // runs of earlier tables, and the caller must not use them.
        if (!error.empty())
            return false;
        if (runs.size() == before) {
            error = path + ": the table holds no rows after its header";
            return false;
        }
    }
    return true;
}

// No output may replace a lod table or another output: the same file by
// any name, or behind any link, counts.
bool outputs_are_apart(const batch_options& options, std::size_t run_count, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> outputs; // (what, file)
    if (!options.report.empty())
        outputs.emplace_back("report", options.report);
    if (!options.tsv.empty())
        outputs.emplace_back("table of results", options.tsv);
    if (!options.families.empty())
        outputs.emplace_back("table of families", options.families);
    // The plot name can stand for several files, depending on the number of runs, so each page's
    // file is checked and not just the name given.
    if (!options.plot.empty())
        for (const std::string& page : plot_files(options.plot, run_count))
            outputs.emplace_back("plot", page);
    if (!options.scan_plot.empty())
        outputs.emplace_back("scan plot", options.scan_plot);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& out = outputs[i].second;
        for (const std::string& table : options.tables) {
            // "-" is standard input and not a file that an output could replace.
            if (table != "-" && same_target(table, out)) {
                error = "the " + outputs[i].first + " " + out + " would replace the lod table " + table +
                        "; give another name";
                return false;
            }
        }
        // Comparing only with the earlier outputs meets each pair once. If the results and the
        // families both go to out.tsv, the message reads "the table of families and the table of
        // results are both out.tsv".
        for (std::size_t k = 0; k < i; ++k) {
            if (same_target(outputs[k].second, out)) {
                error = "the " + outputs[i].first + " and the " + outputs[k].first + " are both " + out +
                        "; give each its own name";
                return false;
            }
        }
    }
    return true;
}

// A cell of the table of results holds no tab or line break.
std::string cell(std::string text)
{
    // Each such character becomes one space, so a name with a tab in it cannot shift the columns
    // after it.
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Ten significant digits hide the rounding that the alpha grid gathers by repeated subtraction:
// 0.8499999999999999 is written as 0.85. The longest such text fits well within the 32 characters.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The columns must stay in step with tsv_row: 17 that are always there, then six for the support
// region, then the two that map_cells fills. A change in one place needs the same change in the
// other.
std::string tsv_header(bool support, bool map)
{
    std::string line =
        "run\tloci\tfamilies\talpha\ttheta\thlod\tlod\tlod_theta"
        "\thet_chisq\thet_df\thet_p\tlink_chisq\tlink_df\tlink_p"
        "\ttotal_chisq\ttotal_df\ttotal_p";
    if (support)
        line +=
            "\tsupport_alpha_low\tsupport_alpha_high\tsupport_theta_low"
            "\tsupport_theta_high\tsupport_at_edge\tmaximum_at_edge";
    if (map)
        line += "\tchromosome\tposition";
    return line + "\n";
}

// Joins the names of the limits that lie at an edge with commas, such as "alpha_low,theta_high".
// "none" stands for no limit, so that the cell is never empty.
std::string edges(const support_region& region)
{
    std::string text;
    auto add = [&](bool at_edge, const char* name) {
        if (at_edge)
            text += (text.empty() ? "" : ",") + std::string(name);
    };
    add(region.alpha_low.at_edge, "alpha_low");
    add(region.alpha_high.at_edge, "alpha_high");
    add(region.theta_low.at_edge, "theta_low");
    add(region.theta_high.at_edge, "theta_high");
    return text.empty() ? "none" : text;
}

std::string maximum_edges(const support_region& region)
{
    if (region.maximum_at_alpha_edge && region.maximum_at_theta_edge)
        return "alpha,theta";
    if (region.maximum_at_alpha_edge)
        return "alpha";
    return region.maximum_at_theta_edge ? "theta" : "none";
}

// Where the run lies: its chromosome, and the position of its maximum
// (a two-point run's marker has one position; none for no linkage).
std::string map_cells(const run_lods& run, const analysis_result& r)
{
    const std::size_t at = static_cast<std::size_t>(r.h2_index);
    std::string position;
    // The index of theta 0.5 is one past the entered thetas. In a run along the map with five
    // positions, index 5 therefore leaves the cell empty, while a two-point run with one position
    // takes min(3, 0) = 0 for index 3. Testing for an empty list first keeps size() - 1 from
    // wrapping round.
    if (!run.position.empty() && (at < run.position.size() || !moves_along_map(run)))
        position = number(run.position[std::min(at, run.position.size() - 1)]);
    return "\t" + cell(run.chromosome) + "\t" + position;
}

// A null `region` leaves out the six support cells, so it must be null exactly when the header was
// made without them; `map` must likewise be the header's value. The degrees of freedom, 1, 1 and
// 2, are fixed text, as in the printed report.
std::string tsv_row(const run_lods& run, const test_data& data, const analysis_result& r,
                    const support_region* region, bool map)
{
    std::string line = cell(run.name) + "\t" + cell(run.loci) + "\t" + std::to_string(data.family_count) + "\t" +
                       number(r.h2_alpha) + "\t" + number(data.theta[r.h2_index]) + "\t" + number(r.h2_lod) +
                       "\t" + number(r.h1_lod) + "\t" + number(data.theta[r.h1_index]) + "\t" + number(r.c_het) +
                       "\t1\t" + number(r.p_het) + "\t" + number(r.c_link) + "\t1\t" + number(r.p_link) + "\t" +
                       number(r.c_tot) + "\t2\t" + number(r.p_tot);
    if (region != nullptr)
        line += "\t" + number(region->alpha_low.value) + "\t" + number(region->alpha_high.value) + "\t" +
                number(region->theta_low.value) + "\t" + number(region->theta_high.value) + "\t" + edges(*region) +
                "\t" + maximum_edges(*region);
    if (map)
        line += map_cells(run, r);
    return line + "\n";
}

// One row per family of the run: its posterior probability of linkage at
// the maximum of H2.
std::string family_rows(const run_lods& run, const analysis_result& r)
{
    std::string rows;
    // Posteriors are matched to families by index, so the result must come from this same run.
    for (std::size_t f = 0; f < run.families.size(); ++f)
        rows += cell(run.name) + "\t" + cell(run.loci) + "\t" + cell(run.families[f]) + "\t" +
                number(r.posterior[f]) + "\n";
    return rows;
}

// The report, the table of results and the table of families of every
// run, as texts, and the pages of the plots when `pages` is given.
void analyse_runs(const std::vector<run_lods>& runs, const batch_options& options, std::string& report,
                  std::string& tsv, std::string& families, std::vector<run_page>* pages)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    // The stream collects the report in memory. `buffer` and `size` are reliable only after a
    // flush or close, and the buffer must then be released with free.
    std::FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr)
        throw std::bad_alloc();
    std::fputs("\n  HOMOGENEITY TESTS\n", out);
    // One run with a chromosome or a position gives the map columns to the whole table, so that
    // every row has as many cells as the header.
    const bool map = std::any_of(runs.begin(), runs.end(),
                                 [](const run_lods& r) { return !r.chromosome.empty() || !r.position.empty(); });
    tsv = tsv_header(options.support.has_value(), map);
    families = "run\tloci\tfamily\tposterior\n";
    for (const run_lods& run : runs) {
        std::fprintf(out, "\n Run: %s\n", run_title(run).c_str());
        // The analysis overwrites the lod sums of excluded thetas, so it works on test data made
        // for this run and leaves `runs` as read.
        test_data data = test_of(run, options.lod_tables);
        const analysis_result result = analyse_test(data, out, options.alpha_step);
        std::optional<support_region> region;
        if (options.support) {
            // The support region is found from the finished result, and written to the same stream
            // so that it stands under its own run's report.
            region = find_support(data, result, *options.support);
            write_support(out, *region);
        }
        tsv += tsv_row(run, data, result, region ? &*region : nullptr, map);
        if (pages != nullptr)
            pages->push_back(page_of(run, result));
        families += family_rows(run, result);
    }
    // Closing comes before the copy because it completes the buffer. A failed close is thrown only
    // after the buffer is freed.
    const bool written = std::fclose(out) == 0;
    report.assign(buffer, size);
    std::free(buffer);
    if (!written)
        throw std::bad_alloc();
}

// A message of the publish set in hetlod's words, after "hetlod: ".
std::string publish_failure(const publish_set& set)
{
    // "Could not replace x" becomes "cannot replace x"; a text with another beginning is passed on
    // unchanged.
    const std::string could = "Could not ";
    const std::string& text = set.error();
    return text.compare(0, could.size(), could) == 0 ? "cannot " + text.substr(could.size()) : text;
}

bool stage_text(publish_set& set, const std::string& target, const std::string& text, std::string& error)
{
    if (set.write(target, text))
        return true;
    error = "cannot write " + target + ": " + std::strerror(set.error_number());
    return false;
}

// Both kinds of plot take their options from here, so they share size, alpha step and support
// setting with each other and with the analysis.
plot_options plot_options_of(const batch_options& options)
{
    plot_options plot;
    plot.width = options.plot_width;
    plot.height = options.plot_height;
    plot.alpha_step = options.alpha_step;
    plot.support = options.support;
    return plot;
}

// The staged file of each target, or false with the reason in `error`.
bool stage_files(publish_set& set, const std::vector<std::string>& targets, std::vector<std::string>& files,
                 std::string& error)
{
    for (const std::string& target : targets) {
        files.push_back(set.stage(target));
        // An empty name is how the set reports that staging failed. On success, files[i] belongs
        // to targets[i], and the plotting code relies on that order.
        if (files.back().empty()) {
            error = "cannot write " + target + ": " + std::strerror(set.error_number());
            return false;
        }
    }
    return true;
}

// The pages of --plot, drawn from the analyses already made.
bool stage_plot(publish_set& set, const std::vector<run_page>& pages, const batch_options& options,
                std::string& error)
{
    std::vector<std::string> files;
    // There is one page per run, so this gives the same list of names that outputs_are_apart
    // checked by the number of runs.
    if (!stage_files(set, plot_files(options.plot, pages.size()), files, error))
        return false;
    const plot_outcome drawn = plot_pages(pages, options.plot, files, plot_options_of(options));
    error = drawn.message;
    return drawn.ok;
}

bool stage_scan_plot(publish_set& set, scan_figure& scan, const batch_options& options, std::string& error)
{
    std::vector<std::string> files;
    if (!stage_files(set, {options.scan_plot}, files, error))
        return false;
    // Needs at least one table. For a.tsv and b.tsv the title is "Scan: a.tsv and more"; for
    // standard input alone it is "Scan: standard input".
    const std::string& first = options.tables.front();
    scan.title = "Scan: " + (first == "-" ? std::string("standard input") : first) +
                 (options.tables.size() > 1 ? " and more" : "");
    const plot_outcome drawn = plot_scan(scan, options.scan_plot, files.front(), plot_options_of(options));
    error = drawn.message;
    return drawn.ok;
}

} // namespace

int run_batch(const batch_options& options)
{
    std::vector<run_lods> runs;
    std::string error;
    if (!read_tables(options.tables, runs, error))
        return fail(error);
    // This check needs the number of runs for the page names, so it follows the reading; it comes
    // before the analysis, so that a clash of names is reported without computing anything.
    if (!outputs_are_apart(options, runs.size(), error))
        return fail(error);

    std::string report, tsv, families;
    std::vector<run_page> pages;
    const bool drawn = !options.plot.empty() || !options.scan_plot.empty();
    // The scan plot is built from the same pages as the page plot, so they are kept when either is
    // asked for.
    analyse_runs(runs, options, report, tsv, families, drawn ? &pages : nullptr);
    std::optional<scan_figure> scan;
    // The assignment inside the condition is intended: `scan` stays empty when no scan plot is
    // wanted, and an empty result from scan_of is an error.
    if (!options.scan_plot.empty() && !(scan = scan_of(runs, pages, error)))
        return fail(error);

    // Every output is put in place with the others, or none is; pages of
    // an earlier plot that this one does not draw go with them.
    publish_set set("hetlod");
    // The || chain stages the outputs in order and stops at the first failure, so `error` holds
    // that one's reason. Nothing has been published at this point.
    if ((!options.report.empty() && !stage_text(set, options.report, report, error)) ||
        (!options.tsv.empty() && !stage_text(set, options.tsv, tsv, error)) ||
        (!options.families.empty() && !stage_text(set, options.families, families, error)) ||
        (scan && !stage_scan_plot(set, *scan, options, error)) ||
        (!options.plot.empty() && !stage_plot(set, pages, options, error)))
        return fail(error);
    // The pages already on disk are listed inside the callback, when it is called, and not while
    // the new files are being staged.
    auto old_pages = [&] {
        if (!options.plot.empty())
            for (const std::string& page : plot_files_in_place(options.plot))
                set.remove(page);
        return true;
    };
    if (!set.publish(old_pages))
        return fail(publish_failure(set));
    if (options.report.empty()) {
        // The flush brings a write error to light here, such as a full disk, instead of after
        // success was returned. The other outputs are already in place by now and stay there even
        // if this returns 3.
        if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() || std::fflush(stdout) != 0)
            return fail(std::string("cannot write the report to standard output: ") + std::strerror(errno));
    }
    return 0;
}
