#include "hetlod/batch_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/lod_table_reader.h"
#include "hetlod/plot/lod_plot.h"
#include "hetlod/staged_file.h"
#include "hetlod/support_region.h"

namespace {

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
        const std::size_t before = runs.size();
        error = read_lod_table(stream, from_stdin ? "standard input" : path, runs);
        if (!from_stdin)
            std::fclose(stream);
        if (!error.empty())
            return false;
        if (runs.size() == before) {
            error = path + ": the table holds no rows after its header";
            return false;
        }
    }
    return true;
}

std::filesystem::path identity(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::weakly_canonical(path, ignored);
}

// No output may replace a lod table or another output.
bool outputs_are_apart(const batch_options& options, std::size_t run_count, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> outputs; // (what, file)
    if (!options.report.empty())
        outputs.emplace_back("report", options.report);
    if (!options.tsv.empty())
        outputs.emplace_back("table of results", options.tsv);
    if (!options.families.empty())
        outputs.emplace_back("table of families", options.families);
    if (!options.plot.empty())
        for (const std::string& page : plot_files(options.plot, run_count))
            outputs.emplace_back("plot", page);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::filesystem::path out = identity(outputs[i].second);
        for (const std::string& table : options.tables) {
            if (table != "-" && identity(table) == out) {
                error = "the " + outputs[i].first + " " + outputs[i].second + " would replace the lod table " +
                        table + "; give another name";
                return false;
            }
        }
        for (std::size_t k = 0; k < i; ++k) {
            if (identity(outputs[k].second) == out) {
                error = "the " + outputs[i].first + " and the " + outputs[k].first + " are both " +
                        outputs[i].second + "; give each its own name";
                return false;
            }
        }
    }
    return true;
}

// A cell of the table of results holds no tab or line break.
std::string cell(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string tsv_header(bool support)
{
    std::string line =
        "run\tloci\tfamilies\talpha\ttheta\thlod\tlod\tlod_theta"
        "\thet_chisq\thet_df\thet_p\tlink_chisq\tlink_df\tlink_p"
        "\ttotal_chisq\ttotal_df\ttotal_p";
    if (support)
        line +=
            "\tsupport_alpha_low\tsupport_alpha_high\tsupport_theta_low"
            "\tsupport_theta_high\tsupport_at_edge\tmaximum_at_edge";
    return line + "\n";
}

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

std::string tsv_row(const run_lods& run, const test_data& data, const analysis_result& r,
                    const support_region* region)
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
    return line + "\n";
}

// One row per family of the run: its posterior probability of linkage at
// the maximum of H2.
std::string family_rows(const run_lods& run, const analysis_result& r)
{
    std::string rows;
    for (std::size_t f = 0; f < run.families.size(); ++f)
        rows += cell(run.name) + "\t" + cell(run.loci) + "\t" + cell(run.families[f]) + "\t" +
                number(r.posterior[f]) + "\n";
    return rows;
}

// The report, the table of results and the table of families of every
// run, as texts.
void analyse_runs(const std::vector<run_lods>& runs, const batch_options& options, std::string& report,
                  std::string& tsv, std::string& families)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr)
        throw std::bad_alloc();
    std::fputs("\n  HOMOGENEITY TESTS\n", out);
    tsv = tsv_header(options.support.has_value());
    families = "run\tloci\tfamily\tposterior\n";
    for (const run_lods& run : runs) {
        std::fprintf(out, "\n Run: %s\n", run_title(run).c_str());
        test_data data = test_of(run, options.lod_tables);
        const analysis_result result = analyse_test(data, out, options.alpha_step);
        std::optional<support_region> region;
        if (options.support) {
            region = find_support(data, result, *options.support);
            write_support(out, *region);
        }
        tsv += tsv_row(run, data, result, region ? &*region : nullptr);
        families += family_rows(run, result);
    }
    const bool written = std::fclose(out) == 0;
    report.assign(buffer, size);
    std::free(buffer);
    if (!written)
        throw std::bad_alloc();
}

struct staged_text {
    std::string target;
    std::string staged;
};

bool write_staged(const std::string& target, const std::string& text, std::vector<staged_text>& staged,
                  std::string& error)
{
    std::string name = target;
    if (!is_special_file(target)) {
        name = stage_beside(target, error);
        if (name.empty())
            return false;
        staged.push_back({target, name});
    }
    std::FILE* file = std::fopen(name.c_str(), "w");
    bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = file != nullptr && std::fclose(file) == 0 && ok;
    if (!ok)
        error = "cannot write " + target + ": " + std::strerror(errno);
    return ok;
}

void remove_staged(const std::vector<staged_text>& staged)
{
    for (const staged_text& s : staged)
        std::remove(s.staged.c_str());
}

} // namespace

int run_batch(const batch_options& options)
{
    std::vector<run_lods> runs;
    std::string error;
    if (!read_tables(options.tables, runs, error))
        return fail(error);
    if (!outputs_are_apart(options, runs.size(), error))
        return fail(error);

    std::string report, tsv, families;
    analyse_runs(runs, options, report, tsv, families);

    std::vector<staged_text> staged;
    if ((!options.report.empty() && !write_staged(options.report, report, staged, error)) ||
        (!options.tsv.empty() && !write_staged(options.tsv, tsv, staged, error)) ||
        (!options.families.empty() && !write_staged(options.families, families, staged, error))) {
        remove_staged(staged);
        return fail(error);
    }
    if (!options.plot.empty()) {
        plot_options plot;
        plot.width = options.plot_width;
        plot.height = options.plot_height;
        plot.alpha_step = options.alpha_step;
        plot.support = options.support;
        const plot_outcome drawn = plot_runs(runs, options.plot, plot);
        if (!drawn.ok) {
            remove_staged(staged);
            return fail(drawn.message);
        }
    }
    for (const staged_text& s : staged) {
        if (std::rename(s.staged.c_str(), s.target.c_str()) != 0) {
            error = "cannot write " + s.target + ": " + std::strerror(errno);
            remove_staged(staged);
            return fail(error);
        }
    }
    if (options.report.empty()) {
        if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() || std::fflush(stdout) != 0)
            return fail(std::string("cannot write the report to standard output: ") + std::strerror(errno));
    }
    return 0;
}
