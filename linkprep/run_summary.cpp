/*
 * Turns the results of the runs into the readable summary, the tab-separated scan table and the
 * answers for hetlod. Total lods are added up here from the families' rows, while the
 * heterogeneity figures come from admixture_test, which passes a run's lods to hetlod's analysis
 * anew at each use. The summary opens with a headline, adds an overview table when there are
 * several runs, and then gives each run its own section. The sums need each family's row to hold a
 * lod for each point of its run.
 */
#include "linkprep/run_summary.h"

#include <cstdio>

#include "hetlod/test_data.h"
#include "linkprep/lod_table.h"

namespace {

// The pattern must take exactly one double, since nothing checks it against the argument; text
// beyond 127 characters is cut.
std::string format(const char* pattern, double a)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string format(const char* pattern, double a, double b)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

struct run_maximum {
    double total = 0.0;
    std::size_t at = 0;
};

// The largest total lod over the run's points; the first of equal ones.
run_maximum maximum_of(const run_result& run)
{
    run_maximum m;
    for (std::size_t p = 0; p < run.points.size(); ++p) {
        double total = 0.0;
        for (const std::vector<double>& family : run.lods)
            total += family[p];
        // The first point seeds the maximum, so a run with only negative totals still reports a
        // real one: -3, -1, -2 give -1 at index 1, not 0. The strict comparison keeps the earlier
        // of equal totals.
        if (p == 0 || total > m.total)
            m = {total, p};
    }
    return m;
}

// Translates a point index from the admixture test into its theta. An index past the run's own
// points means 0.5, no linkage: with 5 points, index 5 gives 0.5.
double theta_at(const run_result& run, int index)
{
    return index < static_cast<int>(run.points.size()) ? run.points[static_cast<std::size_t>(index)] : 0.5;
}

// One line per run, for a scan's overview.
void append_overview(std::string& text, const summary_input& input)
{
    text += "\n  run  maximum lod  theta   HLOD  alpha  theta  loci\n";
    for (const run_result& run : input.runs) {
        char line[160];
        if (!run.ok) {
            std::snprintf(line, sizeof line, "%5d  %-34s  ", run.number, "failed");
        } else {
            const run_maximum m = maximum_of(run);
            const std::optional<analysis_result> r = admixture_test(run);
            if (r)
                std::snprintf(line, sizeof line, "%5d  %11.6f  %5.3f  %5.3f   %4.2f   %4.2f  ", run.number,
                              m.total, run.points[m.at], r->h2_lod, r->h2_alpha, theta_at(run, r->h2_index));
            else
                std::snprintf(line, sizeof line, "%5d  %11.6f  %5.3f  %-19s  ", run.number, m.total,
                              run.points[m.at], "      -      -      -");
        }
        // The loci are added outside the fixed buffer, so a long list of names is not cut.
        text += line + run.loci + "\n";
    }
}

void append_run(std::string& text, const summary_input& input, std::size_t index)
{
    const run_result& run = input.runs[index];
    text += "\nRun " + std::to_string(run.number) + ": " + run.loci + " (" + input.kind + ")\n";
    if (!run.ok) {
        text += "  failed: " + run.failure + "\n";
        return;
    }
    // The sums below are made the same way for both kinds; only the heading differs.
    text += input.kind == "LINKMAP" ? "  theta  location score\n" : "  theta  total lod\n";
    for (std::size_t p = 0; p < run.points.size(); ++p) {
        double total = 0.0;
        for (const std::vector<double>& family : run.lods)
            total += family[p];
        text += "  " + theta_text(run.points[p]) + "  " + format("%10.6f", total) + "\n";
    }
    // With no points there would be no theta to look up at the maximum's index.
    if (!run.points.empty()) {
        const run_maximum m = maximum_of(run);
        text += "  maximum " + lod_text(m.total) + " at theta " + theta_text(run.points[m.at]) + "\n";
    }
    if (std::optional<analysis_result> r = admixture_test(run)) {
        text += "  admixture test: max HLOD " + format("%.3f", r->h2_lod) + " at alpha " +
                format("%.2f", r->h2_alpha) + ", theta " + format("%.2f", theta_at(run, r->h2_index)) + "\n";
        text += "    heterogeneity (H2 vs. H1) chi-square " + format("%.3f, p %.4f", r->c_het, r->p_het) + "\n";
        text += "    linkage (H1 vs. H0) chi-square " + format("%.3f, p %.4f", r->c_link, r->p_link) + "\n";
        text += "    total (H2 vs. H0) chi-square " + format("%.3f, p %.4f", r->c_tot, r->p_tot) + "\n";
    }
    // answer_files runs parallel to the runs, which is why this function takes an index and not
    // the run itself. An empty name leads to the line that sets the run's size against hetlod's
    // limits.
    if (!input.answer_files[index].empty())
        text += "  hetlod answer file: " + input.answer_files[index] + "\n";
    else
        text += "  no hetlod answer file: " + std::to_string(run.points.size()) + " points and " +
                std::to_string(run.lods.size()) + " families, and hetlod's dialogue takes at most " +
                std::to_string(max_lod_count) + " and " + std::to_string(max_family_count) +
                "; hetlod reads the lod table instead\n";
}

} // namespace

// A run exactly at a limit still fits; a failed run or one without points does not.
bool fits_hetlod(const run_result& run)
{
    return run.ok && !run.points.empty() && run.points.size() <= static_cast<std::size_t>(max_lod_count) &&
           run.lods.size() <= static_cast<std::size_t>(max_family_count);
}

run_lods lods_of(const run_result& run, const std::vector<run_family>& families)
{
    run_lods lods;
    lods.name = std::to_string(run.number);
    lods.loci = run.loci;
    lods.theta = run.points;
    // Row f of the lods belongs to family f, so names are matched by position, and the shorter of
    // the two lists ends the loop.
    for (std::size_t f = 0; f < run.lods.size() && f < families.size(); ++f)
        lods.families.push_back(families[f].word);
    lods.lods = run.lods;
    return lods;
}

std::optional<analysis_result> admixture_test(const run_result& run)
{
    if (!run.ok || run.points.empty())
        return std::nullopt;
    // The name, loci and family words stay unset, so the test rests on the points and lods alone.
    run_lods lods;
    lods.theta = run.points;
    lods.lods = run.lods;
    test_data data = test_of(lods, false);
    return analyse_test(data, nullptr);
}

std::string hetlod_answers(const run_result& run)
{
    // One answer per line: a run of 3 points and 2 families gives seven lines, namely 3, 1, the
    // thetas, the two families' lods each led by a 1, and two closing zeros.
    std::string text = std::to_string(run.points.size()) + "\n1\n";
    for (std::size_t p = 0; p < run.points.size(); ++p)
        text += (p == 0 ? "" : " ") + theta_text(run.points[p]);
    text += "\n";
    for (const std::vector<double>& family : run.lods) {
        text += "1 ";
        for (double lod : family)
            text += " " + lod_text(lod);
        text += "\n";
    }
    return text + "0\n0\n";
}

std::string summary_text(const summary_input& input)
{
    int failed = 0;
    for (const run_result& run : input.runs)
        failed += run.ok ? 0 : 1;
    std::string text = "Analysis of " + input.base + ": " + std::to_string(input.runs.size()) + " " + input.kind +
                       (input.runs.size() == 1 ? " run" : " runs") + " over " +
                       std::to_string(input.families.size()) +
                       (input.families.size() == 1 ? " family" : " families");
    if (failed > 0)
        text += ", " + std::to_string(failed) + " failed";
    text += "\n";
    // A single run has its figures in its own section, so the table is made only when there are
    // runs to compare.
    if (input.runs.size() > 1)
        append_overview(text, input);
    for (std::size_t i = 0; i < input.runs.size(); ++i)
        append_run(text, input, i);
    return text;
}

const char scan_table_header[] =
    "run\tloci\tfamilies\tmax_lod\tmax_theta\thlod\talpha\ttheta\thet_chisq\thet_p\tlink_chisq\tlink_p\n";

// The family count is given by the caller and is the same in each row, also for a run that failed
// and has no lods of its own.
std::string scan_table_text(const std::vector<run_result>& runs, std::size_t families)
{
    std::string text = scan_table_header;
    for (const run_result& run : runs) {
        text += std::to_string(run.number) + "\t" + run.loci + "\t" + std::to_string(families);
        const std::optional<analysis_result> r = admixture_test(run);
        if (!r) {
            // Nine NA cells stand for max_lod to link_p, so the row keeps the twelve columns of
            // the header.
            text += "\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\n";
            continue;
        }
        const run_maximum m = maximum_of(run);
        // The p values are written with %.6g to keep their digits when small: 0.0000012345 comes
        // out as 1.2345e-06, where six decimals would leave 0.000001.
        text += "\t" + lod_text(m.total) + "\t" + theta_text(run.points[m.at]) + "\t" + format("%.6f", r->h2_lod) +
                "\t" + format("%.2f", r->h2_alpha) + "\t" + theta_text(theta_at(run, r->h2_index)) + "\t" +
                format("%.6f", r->c_het) + "\t" + format("%.6g", r->p_het) + "\t" + format("%.6f", r->c_link) +
                "\t" + format("%.6g", r->p_link) + "\n";
    }
    return text;
}
