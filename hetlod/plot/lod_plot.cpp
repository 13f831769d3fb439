/*
 * Draws linkage results with PLplot, one page per run: lod curves on the left, and on the right ln
 * L as a shaded surface over α and the x axis. plot_runs analyses each run into a run_page, and
 * plot_pages spreads the pages over one or several files and has draw_page fill each. The drawing
 * helpers share the stream's state (viewport, window, colour, pen width, character size), so a
 * panel must set its viewport and window before its helpers run, and helpers put back sizes and
 * widths they change.
 */
#include "hetlod/plot/lod_plot.h"

#include <plplot.h>
#include <plstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using namespace plot_colour;

// Draws the finite stretches of a curve; a lod of minus infinity breaks it.
void draw_curve(plstream& pls, const std::vector<double>& x, const std::vector<double>& y, double low, double high)
{
    // Holds the current stretch, copied point by point because PLFLT may be float or double,
    // depending on how PLplot was built.
    std::vector<PLFLT> xs, ys;
    auto flush = [&] {
        // A line needs two points, so a lone finite value between two gaps gives none. For
        // example, lods 1, 2, -inf, 3, 4 give two lines of two points each.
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
        // Clamping keeps huge finite values within coordinates PLplot can handle; the caller
        // passes limits far outside the window, so the curve still leaves the frame steeply.
        ys.push_back(std::clamp(y[i], low, high));
    }
    // The last stretch has no gap after it to trigger its drawing.
    flush();
}

// Unlike draw_curve, this leaves out values beyond the limits, since a clamped symbol would show a
// lod at a height it does not have.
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

// The x axis: the points' range, widened a little when it is a single point.
std::pair<double, double> x_range(const run_page& page)
{
    // Needs at least one point, and takes the first and last as the ends, so x must be in
    // ascending order. A single θ of 0.1 gives 0.05 to 0.15, a single position of 50 cM gives 49
    // to 51.
    double low = page.x.front(), high = page.x.back();
    if (high - low <= 0) {
        const double half = page.x_label == "position (cM)" ? 1.0 : 0.05;
        low -= half;
        high += half;
    }
    return {low, high};
}

void draw_lod_legend(plstream& pls)
{
    // The arrays below run in parallel: index i in each describes legend row i, so a new row needs
    // an entry in every one and a higher row count in the call. The family row is a line without a
    // symbol, as draw_points is not used for families.
    const char* texts[] = {"total lod, homogeneity (α = 1)", "HLOD, maximised over α", "each family's lod"};
    PLINT options[] = {PL_LEGEND_LINE | PL_LEGEND_SYMBOL, PL_LEGEND_LINE | PL_LEGEND_SYMBOL, PL_LEGEND_LINE};
    PLINT text_colours[] = {black, black, black};
    PLINT line_colours[] = {homogeneity, heterogeneity, family};
    PLINT line_styles[] = {1, 1, 1};
    PLFLT line_widths[] = {2.0, 2.0, 1.0};
    PLINT symbol_colours[] = {homogeneity, heterogeneity, family};
    PLFLT symbol_scales[] = {1.0, 1.0, 1.0};
    PLINT symbol_numbers[] = {1, 1, 0};
    const char* symbols[] = {"•", "•", ""};
    PLFLT legend_width = 0, legend_height = 0;
    pls.legend(&legend_width, &legend_height, PL_LEGEND_NULL, PL_POSITION_BOTTOM | PL_POSITION_OUTSIDE, 0.0, 0.2,
               0.06, 0, black, 1, 3, 1, 3, options, 0.8, 0.7, 2.0, 0.0, text_colours, texts, nullptr, nullptr,
               nullptr, nullptr, line_colours, line_styles, line_widths, symbol_colours, symbol_scales,
               symbol_numbers, symbols);
}

void draw_lod_panel(plstream& pls, const run_page& page)
{
    // Starting from 1 and -1 keeps the zero line in view and the window's height above zero, even
    // when no lod is finite.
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
    // With lods from -12 to 3 the bottom has been raised to -5, the margin is 0.4, and the window
    // runs from -5.4 to 3.4.
    const double margin = 0.05 * (top - bottom);
    top += margin;
    bottom -= margin;
    const auto [left, right] = x_range(page);
    const double viewport[4] = {0.09, 0.46, 0.30, 0.84};
    const double window[4] = {left, right, bottom, top};

    pls.vpor(viewport[0], viewport[1], viewport[2], viewport[3]);
    pls.wind(left, right, bottom, top);
    pls.col0(black);
    pls.width(1.0);
    pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
    pls.lab(page.x_label.c_str(), "lod", page.lod_title.c_str());
    // Ten window heights: for a window from -5.4 to 3.4, curves are clamped at -93.4 and 91.4.
    const double far = 10 * (top - bottom);
    // Families come first, so that the total and HLOD curves are painted over them.
    pls.col0(family);
    for (const std::vector<double>& f : page.families)
        draw_curve(pls, page.x, f, bottom - far, top + far);
    for (const std::vector<double>& f : page.families)
        mark_exits(pls, page.x, f, viewport, window);
    pls.width(2.0);
    for (auto [values, colour] : {std::pair{&page.total, homogeneity}, std::pair{&page.hlod, heterogeneity}}) {
        pls.col0(colour);
        draw_curve(pls, page.x, *values, bottom - far, top + far);
        draw_points(pls, page.x, *values, bottom, top);
        mark_exits(pls, page.x, *values, viewport, window);
    }
    pls.width(1.0);
    pls.col0(black);
    PLFLT zero_x[] = {left, right}, zero_y[] = {0.0, 0.0};
    // The line style stays with the stream, so the dashes of the zero line must be switched off
    // again before the legend.
    pls.lsty(2);
    pls.line(2, zero_x, zero_y);
    pls.lsty(1);
    draw_lod_legend(pls);
}

// The ln L difference below the maximum that the colour scale always spans.
constexpr double readable_span = 20.0;

// Shading levels from a floor to the maximum of ln L: the whole surface
// when it spans less than the readable span, else that span below the
// maximum, lower values then taking one colour of their own.
std::vector<PLFLT> shade_levels(const run_page& page, double& floor, bool& cut)
{
    // With a maximum of -10 and a lowest value of -100, the floor is -30 and cut is true; with a
    // lowest value of -15, the floor is -15 and cut is false. NaN cells are skipped, but minus
    // infinity counts and forces a cut.
    const double top = page.ln_l_max;
    double low = top;
    for (const std::vector<double>& column : page.ln_l)
        for (double v : column)
            if (!std::isnan(v))
                low = std::min(low, v);
    floor = std::max(low, top - readable_span);
    cut = low < floor;
    // A flat surface would give equal levels, and shading needs them to increase; cut is already
    // settled and stays unaffected.
    if (top - floor < 1e-9)
        floor = top - 1.0;
    // 21 levels bound 20 bands, so a full span of 20 gives bands one ln L unit wide.
    constexpr int count = 21;
    std::vector<PLFLT> levels(count);
    for (int i = 0; i < count; ++i)
        levels[i] = floor + (top - floor) * i / (count - 1);
    return levels;
}

// The bar is placed relative to the current viewport, so this must run while the surface panel's
// viewport is set. It takes the levels used for the shading, which keeps its colours in step with
// the surface.
void draw_colour_bar(plstream& pls, const std::vector<PLFLT>& levels, bool cut)
{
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
    if (cut) {
        char note[120];
        std::snprintf(note, sizeof note, "grey: ln L more than %g below the maximum", readable_span);
        // Notes are set smaller, then the size returns to the 0.9 that draw_page chose for the
        // panels.
        pls.schr(0.0, 0.75);
        pls.mtex("b", 5.0, 0.5, 0.5, note);
        pls.schr(0.0, 0.9);
    }
}

// Traces the single contour at border_at over the whole grid; PLplot counts the index ranges from
// 1. The note sits at 6.5 character heights, below the one for grey cells at 5.0, so both can
// appear.
void draw_support_border(plstream& pls, const std::vector<const PLFLT*>& rows, PLINT nx, PLINT ny, PLcGrid& grid,
                         double border_at, double difference)
{
    PLFLT border = border_at;
    pls.col0(black);
    pls.width(2.0);
    pls.cont(rows.data(), nx, ny, 1, nx, 1, ny, &border, 1, pltr1, &grid);
    pls.width(1.0);
    char note[120];
    std::snprintf(note, sizeof note, "black line: support region, ln L within %g of the maximum", difference);
    pls.schr(0.0, 0.75);
    pls.mtex("b", 6.5, 0.5, 0.5, note);
    pls.schr(0.0, 0.9);
}

void draw_surface_panel(plstream& pls, const run_page& page, const plot_options& options)
{
    // One point is shown as a band, since a surface needs two columns.
    std::vector<double> xs = page.x;
    std::vector<std::vector<double>> columns = page.ln_l;
    // The single column is doubled at both ends of the widened range, which makes the surface
    // constant along x.
    if (xs.size() == 1) {
        const auto [left, right] = x_range(page);
        xs = {left, right};
        columns.push_back(columns.front());
    }
    double floor = 0;
    bool cut = false;
    std::vector<PLFLT> levels = shade_levels(page, floor, cut);
    const double below = floor - 1.0; // every cell under the scale, and the cells without ln L
    const PLINT nx = static_cast<PLINT>(xs.size());
    const PLINT ny = static_cast<PLINT>(page.alpha.size());
    // Indexed by x first, then α, so ln_l must hold one column per x with a value for each α. rows
    // points into cells, which must therefore outlive the drawing calls and keep its size.
    std::vector<std::vector<PLFLT>> cells(nx, std::vector<PLFLT>(ny));
    std::vector<const PLFLT*> rows(nx);
    for (PLINT i = 0; i < nx; ++i) {
        for (PLINT k = 0; k < ny; ++k) {
            const double v = columns[i][k];
            // NaN needs its own test because comparing it with the floor is false; minus infinity
            // is caught by the comparison.
            cells[i][k] = std::isnan(v) || v < floor ? below : v;
        }
        rows[i] = cells[i].data();
    }
    // The grid only borrows these arrays; pltr1 looks up in them the coordinates of each cell
    // index.
    std::vector<PLFLT> grid_x(xs.begin(), xs.end()), grid_y(page.alpha.begin(), page.alpha.end());
    PLcGrid grid{grid_x.data(), grid_y.data(), nullptr, nx, ny, 0};
    const double viewport[4] = {0.58, 0.86, 0.30, 0.84};
    const double window[4] = {grid_x.front(), grid_x.back(), 0.0, 1.0};

    pls.vpor(viewport[0], viewport[1], viewport[2], viewport[3]);
    pls.wind(window[0], window[1], window[2], window[3]);
    // Paints the band from floor - 2 to floor in one colour, with the replaced cells at its
    // middle. The colour is qualified because the local variable below hides its name.
    pls.shade(rows.data(), nx, ny, nullptr, window[0], window[1], 0.0, 1.0, below - 1.0, floor, 0,
              plot_colour::below, 0.0, 0, 0.0, 0, 0.0, plfill, true, pltr1, &grid);
    pls.shades(rows.data(), nx, ny, nullptr, window[0], window[1], 0.0, 1.0, levels.data(),
               static_cast<PLINT>(levels.size()), 0.0, 0, 0.0, plfill, true, pltr1, &grid);
    // The border is drawn only if it lies above the floor. With D = 3 on a surface spanning 2,
    // every shaded value is inside the region and there is no border; with D = 25 it would fall
    // under the colour scale.
    if (options.support && page.ln_l_max - *options.support > floor)
        draw_support_border(pls, rows, nx, ny, grid, page.ln_l_max - *options.support, *options.support);
    // The frame and ticks come after the shading, which would otherwise paint over them.
    pls.col0(black);
    pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
    char title[160];
    if (page.linked)
        std::snprintf(title, sizeof title, "ln L(α, %s); maximum at α %.2f, %s %.4g", page.x_symbol.c_str(),
                      page.alpha_hat, page.x_symbol.c_str(), page.x_hat);
    else
        std::snprintf(title, sizeof title, "ln L(α, %s); maximum: no linkage", page.x_symbol.c_str());
    pls.lab(page.x_label.c_str(), "α", title);
    // Placed before unclip is called for the cross, while the panel's own viewport still holds.
    draw_colour_bar(pls, levels, cut);
    if (page.linked && page.x_hat >= window[0] && page.x_hat <= window[1]) {
        // Unclipped, so that a maximum on the grid's edge keeps its whole cross.
        unclip(pls, viewport, window);
        PLFLT mx = page.x_hat, my = page.alpha_hat;
        pls.ssym(0.0, 2.5);
        pls.poin(1, &mx, &my, 5);
        pls.ssym(0.0, 1.0);
    }
}

void draw_page(plstream& pls, const run_page& page, const plot_options& options)
{
    // Moves on to a fresh page. The viewport then covers all of it, so the title's negative offset
    // puts it just inside the upper edge.
    pls.adv(0);
    pls.vpor(0.0, 1.0, 0.0, 1.0);
    pls.col0(black);
    pls.schr(0.0, 1.2);
    pls.mtex("t", -1.5, 0.5, 0.5, page.title.c_str());
    pls.schr(0.0, 0.9);
    draw_lod_panel(pls, page);
    draw_surface_panel(pls, page, options);
}

} // namespace

plot_outcome plot_pages(const std::vector<run_page>& pages, const std::string& path,
                        const std::vector<std::string>& files, const plot_options& options)
{
    plot_outcome outcome;
    // The ending of the path decides the format; an unknown one returns before any target is set
    // up.
    const std::optional<plot_format> format = plot_format_of(path);
    if (!format) {
        outcome.message = "the plot file " + path + " must end in .svg, .png or .pdf";
        return outcome;
    }
    const std::vector<std::string> targets = plot_files(path, pages.size());
    const figure_files staged(targets, files, options);
    // On failure the reason is already in outcome.message, so the outcome can be returned as it
    // is.
    if (!staged.usable(outcome.message))
        return outcome;
    const bool one_file = targets.size() == 1;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // Created anew for each target: its destructor ends the plot and closes the file, so each
        // file is complete before the next begins and before staged.drawn is called.
        plstream pls;
        start_stream(pls, *format, staged.file(k), options);
        if (one_file) {
            for (const run_page& page : pages)
                draw_page(pls, page, options);
            // Without runs, one blank page is still started in the file.
            if (pages.empty())
                pls.adv(0);
        } else {
            draw_page(pls, pages[k], options);
        }
    }
    return staged.drawn(path);
}

plot_outcome plot_runs(const std::vector<run_lods>& runs, const std::string& path,
                       const std::vector<std::string>& files, const plot_options& options)
{
    std::vector<run_page> pages;
    for (const run_lods& run : runs) {
        test_data data = test_of(run, false);
        // The null stream takes the place of the report stream that the dialogue passes; only the
        // returned analysis is wanted here, on the α grid set by the options.
        pages.push_back(page_of(run, analyse_test(data, nullptr, options.alpha_step)));
    }
    return plot_pages(pages, path, files, options);
}
