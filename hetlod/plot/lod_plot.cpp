#include "hetlod/plot/lod_plot.h"

#include "support/ending_signals.h"
#include "support/publish_set.h"

#include <plplot.h>
#include <plstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <numeric>

namespace {

// The colours of map 0 that the pages use.
enum colour : PLINT { black = 1, homogeneity = 2, heterogeneity = 3, family_colour = 4 };

// PLplot ends the process on a fault of its own: what the program left
// unfinished goes first, and the message names the program.
std::string fault_program = "hetlod";
int fault_code = 3;

int plot_exit_handler(const char* message)
{
    remove_leftovers();
    std::fprintf(stderr, "%s: the plot could not be drawn: %s\n", fault_program.c_str(), message);
    return fault_code;
}

std::string lower_case(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string extension_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

const char* device_of(plot_format format)
{
    // PLplot's own SVG driver writes the labels as text, which readers of
    // the file can find; the cairo drivers give PNG and PDF.
    switch (format) {
    case plot_format::svg:
        return "svg";
    case plot_format::png:
        return "pngcairo";
    default:
        return "pdfcairo";
    }
}

// What one page shows, from the run and its analysis.
struct page_data {
    std::string title;
    std::vector<double> theta;                 // the run's points, sorted, each once
    std::vector<double> total;                 // the lod sum at α = 1
    std::vector<double> hlod;                  // the lod maximised over α
    std::vector<std::vector<double>> families; // family lods at the sorted points
    std::vector<double> alpha;                 // the α grid, ascending, from 0
    std::vector<std::vector<double>> ln_l;     // ln L at [point][α]; NaN where none
    double alpha_hat = 0, theta_hat = 0, ln_l_max = 0;
    bool linked = false; // the maximum is not that of no linkage
};

page_data page_of(const run_lods& run, double alpha_step)
{
    test_data data = test_of(run, false);
    const std::vector<double> sums = data.lod_sum;
    const analysis_result result = analyse_test(data, nullptr, alpha_step);
    const lod_surface& surface = result.surface;

    page_data page;
    page.title = run_title(run);
    const int n = data.lod_count;
    // The HLOD at each point: the largest lod over α, 0 at α = 0.
    std::vector<double> hlod(static_cast<std::size_t>(n), 0.0);
    for (std::size_t r = 0; r < surface.alpha.size(); ++r)
        for (int j = 0; j < n; ++j)
            if (surface.candidate[r][j])
                hlod[j] = std::max(hlod[j], surface.lod[r][j]);
    // The points in order of θ; of a θ entered twice, the one with the
    // larger HLOD, so that the maximum is on the page.
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return data.theta[a] < data.theta[b] || (data.theta[a] == data.theta[b] && hlod[a] > hlod[b]);
    });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](int a, int b) { return data.theta[a] == data.theta[b]; }),
                order.end());

    for (std::size_t r = surface.alpha.size(); r-- > 0;)
        page.alpha.push_back(surface.alpha[r]);
    page.alpha.insert(page.alpha.begin(), 0.0);
    page.families.resize(run.lods.size());
    for (int j : order) {
        page.theta.push_back(data.theta[j]);
        page.total.push_back(sums[j]);
        page.hlod.push_back(hlod[j]);
        std::vector<double>& column = page.ln_l.emplace_back();
        column.push_back(0.0); // α = 0
        for (std::size_t r = surface.alpha.size(); r-- > 0;)
            column.push_back(surface.candidate[r][j] ? std::numbers::ln10 * surface.lod[r][j]
                                                     : std::numeric_limits<double>::quiet_NaN());
        for (std::size_t f = 0; f < run.lods.size(); ++f)
            page.families[f].push_back(run.lods[f][j]);
    }
    page.alpha_hat = result.h2_alpha;
    page.theta_hat = data.theta[result.h2_index];
    page.ln_l_max = std::numbers::ln10 * result.h2_lod;
    page.linked = result.h2_index != n;
    return page;
}

// Draws the finite stretches of a curve; a lod of minus infinity breaks it.
void draw_curve(plstream& pls, const std::vector<double>& x, const std::vector<double>& y, double low, double high)
{
    std::vector<PLFLT> xs, ys;
    auto flush = [&] {
        if (xs.size() > 1)
            pls.line(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
        xs.clear();
        ys.clear();
    };
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(y[i])) {
            flush();
            continue;
        }
        xs.push_back(x[i]);
        ys.push_back(std::clamp(y[i], low, high));
    }
    flush();
}

void draw_points(plstream& pls, const std::vector<double>& x, const std::vector<double>& y, double low,
                 double high)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(y[i]) || y[i] < low || y[i] > high)
            continue;
        PLFLT px = x[i], py = y[i];
        pls.poin(1, &px, &py, 17);
    }
}

// The θ axis: the points' range, widened a little when it is a single point.
std::pair<double, double> theta_range(const page_data& page)
{
    double low = page.theta.front(), high = page.theta.back();
    if (high - low <= 0) {
        low -= 0.05;
        high += 0.05;
    }
    return {low, high};
}

void draw_lod_panel(plstream& pls, const page_data& page)
{
    double top = 1.0, bottom = -1.0;
    auto widen = [&](const std::vector<double>& values) {
        for (double v : values)
            if (std::isfinite(v)) {
                top = std::max(top, v);
                bottom = std::min(bottom, v);
            }
    };
    widen(page.total);
    widen(page.hlod);
    for (const std::vector<double>& f : page.families)
        widen(f);
    // Very negative lods (an excluded θ) would squash the curves that matter.
    bottom = std::max(bottom, -std::max(5.0, top));
    const double margin = 0.05 * (top - bottom);
    top += margin;
    bottom -= margin;
    const auto [left, right] = theta_range(page);

    pls.vpor(0.09, 0.46, 0.30, 0.84);
    pls.wind(left, right, bottom, top);
    pls.col0(black);
    pls.width(1.0);
    pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
    pls.lab("θ", "lod", "Lod scores against θ");
    const double far = 10 * (top - bottom);
    pls.col0(family_colour);
    for (const std::vector<double>& f : page.families)
        draw_curve(pls, page.theta, f, bottom - far, top + far);
    pls.width(2.0);
    pls.col0(homogeneity);
    draw_curve(pls, page.theta, page.total, bottom - far, top + far);
    draw_points(pls, page.theta, page.total, bottom, top);
    pls.col0(heterogeneity);
    draw_curve(pls, page.theta, page.hlod, bottom - far, top + far);
    draw_points(pls, page.theta, page.hlod, bottom, top);
    pls.width(1.0);
    pls.col0(black);
    PLFLT zero_x[] = {left, right}, zero_y[] = {0.0, 0.0};
    pls.lsty(2);
    pls.line(2, zero_x, zero_y);
    pls.lsty(1);

    const char* texts[] = {"total lod, homogeneity (α = 1)", "HLOD, maximised over α", "each family's lod"};
    PLINT options[] = {PL_LEGEND_LINE | PL_LEGEND_SYMBOL, PL_LEGEND_LINE | PL_LEGEND_SYMBOL, PL_LEGEND_LINE};
    PLINT text_colours[] = {black, black, black};
    PLINT line_colours[] = {homogeneity, heterogeneity, family_colour};
    PLINT line_styles[] = {1, 1, 1};
    PLFLT line_widths[] = {2.0, 2.0, 1.0};
    PLINT symbol_colours[] = {homogeneity, heterogeneity, family_colour};
    PLFLT symbol_scales[] = {1.0, 1.0, 1.0};
    PLINT symbol_numbers[] = {1, 1, 0};
    const char* symbols[] = {"•", "•", ""};
    PLFLT legend_width = 0, legend_height = 0;
    pls.legend(&legend_width, &legend_height, PL_LEGEND_NULL, PL_POSITION_BOTTOM | PL_POSITION_OUTSIDE, 0.0, 0.2,
               0.06, 0, black, 1, 3, 1, 3, options, 0.8, 0.7, 2.0, 0.0, text_colours, texts, nullptr, nullptr,
               nullptr, nullptr, line_colours, line_styles, line_widths, symbol_colours, symbol_scales,
               symbol_numbers, symbols);
}

// Shading levels from a floor to the maximum of ln L.
std::vector<PLFLT> shade_levels(const page_data& page, double& floor)
{
    const double top = page.ln_l_max;
    double low = top;
    for (const std::vector<double>& column : page.ln_l)
        for (double v : column)
            if (!std::isnan(v))
                low = std::min(low, v);
    floor = std::max(low, top - 20.0);
    if (top - floor < 1e-9)
        floor = top - 1.0;
    constexpr int count = 21;
    std::vector<PLFLT> levels(count);
    for (int i = 0; i < count; ++i)
        levels[i] = floor + (top - floor) * i / (count - 1);
    return levels;
}

void draw_surface_panel(plstream& pls, const page_data& page, const plot_options& options)
{
    // One point is shown as a band, since a surface needs two columns.
    std::vector<double> xs = page.theta;
    std::vector<std::vector<double>> columns = page.ln_l;
    if (xs.size() == 1) {
        const auto [left, right] = theta_range(page);
        xs = {left, right};
        columns.push_back(columns.front());
    }
    double floor = 0;
    std::vector<PLFLT> levels = shade_levels(page, floor);
    const PLINT nx = static_cast<PLINT>(xs.size());
    const PLINT ny = static_cast<PLINT>(page.alpha.size());
    std::vector<std::vector<PLFLT>> cells(nx, std::vector<PLFLT>(ny));
    std::vector<const PLFLT*> rows(nx);
    for (PLINT i = 0; i < nx; ++i) {
        for (PLINT k = 0; k < ny; ++k) {
            const double v = columns[i][k];
            cells[i][k] = std::isnan(v) ? floor : std::max(v, floor);
        }
        rows[i] = cells[i].data();
    }
    std::vector<PLFLT> grid_x(xs.begin(), xs.end()), grid_y(page.alpha.begin(), page.alpha.end());
    PLcGrid grid{grid_x.data(), grid_y.data(), nullptr, nx, ny, 0};

    pls.vpor(0.58, 0.86, 0.30, 0.84);
    pls.wind(grid_x.front(), grid_x.back(), 0.0, 1.0);
    pls.shades(rows.data(), nx, ny, nullptr, grid_x.front(), grid_x.back(), 0.0, 1.0, levels.data(),
               static_cast<PLINT>(levels.size()), 0.0, 0, 0.0, plfill, true, pltr1, &grid);
    if (options.support && page.ln_l_max - *options.support > floor) {
        PLFLT border = page.ln_l_max - *options.support;
        pls.col0(black);
        pls.width(2.0);
        pls.cont(rows.data(), nx, ny, 1, nx, 1, ny, &border, 1, pltr1, &grid);
        pls.width(1.0);
        char note[120];
        std::snprintf(note, sizeof note, "black line: support region, ln L within %g of the maximum",
                      *options.support);
        pls.schr(0.0, 0.75);
        pls.mtex("b", 6.5, 0.5, 0.5, note);
        pls.schr(0.0, 0.9);
    }
    pls.col0(black);
    pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
    char title[120];
    if (page.linked)
        std::snprintf(title, sizeof title, "ln L(α, θ); maximum at α %.2f, θ %.4g", page.alpha_hat,
                      page.theta_hat);
    else
        std::snprintf(title, sizeof title, "ln L(α, θ); maximum: no linkage");
    pls.lab("θ", "α", title);
    if (page.linked && page.theta_hat >= grid_x.front() && page.theta_hat <= grid_x.back()) {
        PLFLT mx = page.theta_hat, my = page.alpha_hat;
        pls.ssym(0.0, 2.5);
        pls.poin(1, &mx, &my, 5);
        pls.ssym(0.0, 1.0);
    }

    PLINT label_options[] = {PL_COLORBAR_LABEL_RIGHT};
    const char* labels[] = {"ln L"};
    const char* axis_options[] = {"bcvtm"};
    PLFLT ticks[] = {0.0};
    PLINT sub_ticks[] = {0};
    PLINT value_counts[] = {static_cast<PLINT>(levels.size())};
    const PLFLT* values[] = {levels.data()};
    PLFLT bar_width = 0, bar_height = 0;
    pls.colorbar(&bar_width, &bar_height, PL_COLORBAR_SHADE,
                 PL_POSITION_RIGHT | PL_POSITION_OUTSIDE | PL_POSITION_VIEWPORT, 0.03, 0.0, 0.03, 1.0, 0, black, 0,
                 0.0, 0.0, 0, 0.0, 1, label_options, labels, 1, axis_options, ticks, sub_ticks, value_counts,
                 values);
}

void draw_page(plstream& pls, const page_data& page, const plot_options& options)
{
    pls.adv(0);
    pls.vpor(0.0, 1.0, 0.0, 1.0);
    pls.col0(black);
    pls.schr(0.0, 1.2);
    pls.mtex("t", -1.5, 0.5, 0.5, page.title.c_str());
    pls.schr(0.0, 0.9);
    draw_lod_panel(pls, page);
    draw_surface_panel(pls, page, options);
}

void start_stream(plstream& pls, plot_format format, const std::string& file, const plot_options& options)
{
    pls.sdev(device_of(format));
    pls.sfnam(file.c_str());
    pls.spage(0, 0, options.width, options.height, 0, 0);
    pls.scolbg(255, 255, 255);
    pls.scol0(black, 0, 0, 0);
    pls.scol0(homogeneity, 0, 90, 200);
    pls.scol0(heterogeneity, 210, 30, 30);
    pls.scol0a(family_colour, 120, 120, 120, 0.35);
    // A map from dark to light, so that higher ln L reads as brighter.
    PLFLT at[] = {0.0, 0.5, 1.0};
    PLFLT red[] = {0.27, 0.13, 0.99}, green[] = {0.0, 0.57, 0.91}, blue[] = {0.33, 0.55, 0.14};
    pls.scmap1l(true, 3, at, red, green, blue, nullptr);
    pls.init();
}

bool non_empty(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && st.st_size > 0;
}

} // namespace

std::optional<plot_format> plot_format_of(const std::string& path)
{
    const std::string extension = lower_case(extension_of(path));
    if (extension == ".svg")
        return plot_format::svg;
    if (extension == ".png")
        return plot_format::png;
    if (extension == ".pdf")
        return plot_format::pdf;
    return std::nullopt;
}

std::vector<std::string> plot_files(const std::string& path, std::size_t run_count)
{
    const std::optional<plot_format> format = plot_format_of(path);
    if (!format || *format == plot_format::pdf || run_count <= 1)
        return {path};
    const std::string extension = extension_of(path);
    const std::string stem = path.substr(0, path.size() - extension.size());
    const std::size_t width = std::to_string(run_count).size();
    std::vector<std::string> files;
    for (std::size_t k = 1; k <= run_count; ++k) {
        std::string number = std::to_string(k);
        number.insert(0, width - number.size(), '0');
        files.push_back(stem + "-" + number + extension);
    }
    return files;
}

std::vector<std::string> plot_files_in_place(const std::string& path)
{
    const std::string extension = extension_of(path);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string stem = path.substr(folder.size(), path.size() - folder.size() - extension.size());
    std::vector<std::string> found = numbered_files(folder, stem + "-", extension);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0)
        found.push_back(path);
    return found;
}

plot_outcome plot_runs(const std::vector<run_lods>& runs, const std::string& path,
                       const std::vector<std::string>& pages, const plot_options& options)
{
    plot_outcome outcome;
    const std::optional<plot_format> format = plot_format_of(path);
    if (!format) {
        outcome.message = "the plot file " + path + " must end in .svg, .png or .pdf";
        return outcome;
    }
    const std::vector<std::string> targets = plot_files(path, runs.size());
    if (pages.size() != targets.size()) {
        outcome.message = "no file to draw each page of " + path + " into";
        return outcome;
    }
    fault_program = options.program;
    fault_code = options.fault_code;
    plsexit(plot_exit_handler);

    const bool one_file = targets.size() == 1;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        plstream pls;
        start_stream(pls, *format, pages[k], options);
        if (one_file) {
            for (const run_lods& run : runs)
                draw_page(pls, page_of(run, options.alpha_step), options);
            if (runs.empty())
                pls.adv(0);
        } else {
            draw_page(pls, page_of(runs[k], options.alpha_step), options);
        }
    }
    bool drawn = true;
    for (std::size_t k = 0; k < targets.size(); ++k)
        drawn = drawn && non_empty(pages[k]);
    if (!drawn)
        outcome.message = "PLplot wrote nothing to " + path;
    outcome.ok = drawn;
    if (drawn)
        outcome.files = targets;
    return outcome;
}
