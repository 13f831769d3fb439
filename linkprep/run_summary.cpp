#include "linkprep/run_summary.h"

#include <cstdio>
#include <memory>

#include "hetlod/test_data.h"
#include "linkprep/lod_table.h"

namespace {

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

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void append_run(std::string& text, const summary_input& input, std::size_t index)
{
    const run_result& run = input.runs[index];
    text += "\nRun " + std::to_string(run.number) + ": " + run.loci + " (" + input.kind + ")\n";
    if (!run.ok) {
        text += "  failed: " + run.failure + "\n";
        return;
    }
    text += input.kind == "LINKMAP" ? "  theta  location score\n" : "  theta  total lod\n";
    double best = 0.0;
    std::size_t best_at = 0;
    for (std::size_t p = 0; p < run.points.size(); ++p) {
        double total = 0.0;
        for (const std::vector<double>& family : run.lods)
            total += family[p];
        text += "  " + theta_text(run.points[p]) + "  " + format("%10.6f", total) + "\n";
        if (p == 0 || total > best) {
            best = total;
            best_at = p;
        }
    }
    if (!run.points.empty())
        text += "  maximum " + lod_text(best) + " at theta " + theta_text(run.points[best_at]) + "\n";
    if (std::optional<analysis_result> r = admixture_test(run)) {
        const double h2_theta = r->h2_index < static_cast<int>(run.points.size()) ? run.points[r->h2_index] : 0.5;
        text += "  admixture test: max HLOD " + format("%.3f", r->h2_lod) + " at alpha " +
                format("%.2f", r->h2_alpha) + ", theta " + format("%.2f", h2_theta) + "\n";
        text += "    heterogeneity (H2 vs. H1) chi-square " + format("%.3f, p %.4f", r->c_het, r->p_het) + "\n";
        text += "    linkage (H1 vs. H0) chi-square " + format("%.3f, p %.4f", r->c_link, r->p_link) + "\n";
        text += "    total (H2 vs. H0) chi-square " + format("%.3f, p %.4f", r->c_tot, r->p_tot) + "\n";
    }
    if (!input.answer_files[index].empty())
        text += "  hetlod answer file: " + input.answer_files[index] + "\n";
    else
        text += "  no admixture test or hetlod answer file: " + std::to_string(run.points.size()) + " points and " +
                std::to_string(run.lods.size()) + " families, and hetlod takes at most " +
                std::to_string(max_lod_count) + " and " + std::to_string(max_family_count) + "\n";
}

} // namespace

bool fits_hetlod(const run_result& run)
{
    return run.ok && !run.points.empty() && run.points.size() <= static_cast<std::size_t>(max_lod_count) &&
           run.lods.size() <= static_cast<std::size_t>(max_family_count);
}

std::optional<analysis_result> admixture_test(const run_result& run)
{
    if (!fits_hetlod(run))
        return std::nullopt;
    auto data = std::make_unique<test_data>();
    data->lod_count = static_cast<int>(run.points.size());
    for (std::size_t p = 0; p < run.points.size(); ++p)
        data->theta[p] = run.points[p];
    start_test(*data);
    for (const std::vector<double>& family : run.lods)
        enter_family(*data, family.data());
    // The analysis writes hetlod's report; the summary has its own lines.
    std::unique_ptr<std::FILE, file_closer> sink(std::fopen("/dev/null", "w"));
    if (!sink)
        return std::nullopt;
    return analyse_test(*data, sink.get());
}

std::string hetlod_answers(const run_result& run)
{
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
                       std::to_string(input.families.size()) + (input.families.size() == 1 ? " family" : " families");
    if (failed > 0)
        text += ", " + std::to_string(failed) + " failed";
    text += "\n";
    for (std::size_t i = 0; i < input.runs.size(); ++i)
        append_run(text, input, i);
    return text;
}
