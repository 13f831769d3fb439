#include "hetlod/plot/scan_plot.h"

#include <plplot.h>
#include <plstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

namespace {

using namespace plot_colour;

constexpr double frame_left = 0.07, frame_right = 0.95;
constexpr double panel_gap = 0.006;
constexpr double genome_lod = 3.0;
constexpr double text_scale = 0.9; // the figure's usual character size

// Where the frames stand on the page: the marker names need the band above
// them on a map, and below them in marker order.
struct layout {
    double bottom, top;
};

layout layout_of(const scan_figure& figure)
{
    return figure.mapped ? layout{0.25, 0.78} : layout{0.37, 0.86};
}

std::vector<scan_point> sorted_points(const figure_chromosome& chromosome)
{
    std::vector<scan_point> points = chromosome.points;
    std::stable_sort(points.begin(), points.end(),
                     [](const scan_point& a, const scan_point& b) { return a.position < b.position; });
    return points;
}

// The stretch of the map a panel shows.
std::pair<double, double> span_of(const scan_figure& figure, const figure_chromosome& chromosome)
{
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const scan_point& p : chromosome.points) {
        low = std::min(low, p.position);
        high = std::max(high, p.position);
    }
    for (const figure_marker& m : chromosome.markers) {
        low = std::min(low, m.position);
        high = std::max(high, m.position);
    }
    if (!(low <= high))
        low = high = 0.0;
    if (!figure.mapped)
        return {low - 0.5, high + 0.5};
    const double pad = std::max(1.0, 0.02 * (high - low));
    return {low - pad, high + pad};
}

// Each panel's share of the frame, by the length of map it shows, with a
// smallest share so that a short chromosome stays visible.
std::vector<std::pair<double, double>> panel_places(const scan_figure& figure)
{
    const std::size_t n = figure.chromosomes.size();
    const double width = frame_right - frame_left - panel_gap * static_cast<double>(n - 1);
    std::vector<double> lengths;
    double total = 0.0;
    for (const figure_chromosome& c : figure.chromosomes) {
        const auto [low, high] = span_of(figure, c);
        lengths.push_back(high - low);
        total += high - low;
    }
    for (double& length : lengths)
        length = std::max(length, 0.25 * total / static_cast<double>(n));
    total = 0.0;
    for (double length : lengths)
        total += length;
    std::vector<std::pair<double, double>> places;
    double at = frame_left;
    for (double length : lengths) {
        const double share = width * length / total;
        places.emplace_back(at, at + share);
        at += share + panel_gap;
    }
    return places;
}

std::pair<double, double> lod_range(const scan_figure& figure)
{
    double low = 0.0, high = 0.0;
    for (const figure_chromosome& c : figure.chromosomes)
        for (const scan_point& p : c.points)
            for (double v : {p.lod, p.hlod})
                if (std::isfinite(v)) {
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
    // Deep exclusions would squash the peaks; the lines at 3 and 1.9 always show.
    low = std::max(low, -2.0);
    high = std::max(high, genome_lod + 0.5);
    // Room above the highest point for the peak's mark.
    const double margin = 0.06 * (high - low);
    return {low - margin, high + 1.8 * margin};
}

// Millimetres on the page per unit of the current window along x, and the
// current character height in millimetres.
double mm_per_unit(plstream& pls)
{
    PLFLT vx0, vx1, vy0, vy1, wx0, wx1, wy0, wy1;
    pls.gvpd(vx0, vx1, vy0, vy1);
    pls.gvpw(wx0, wx1, wy0, wy1);
    PLFLT sx0, sx1, sy0, sy1;
    pls.gspa(sx0, sx1, sy0, sy1);
    return (vx1 - vx0) * (sx1 - sx0) / (wx1 - wx0);
}

double char_mm(plstream& pls)
{
    PLFLT def = 0, height = 0;
    pls.gchr(def, height);
    return height;
}

// A round step for the position labels, such that they stand apart.
double label_step(double span, double room_mm, double spacing_mm)
{
    const double wanted = std::max(1.0, room_mm / spacing_mm);
    const double raw = span / wanted;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw)
            return m * decade;
    return 10.0 * decade;
}

void draw_line(plstream& pls, double x0, double y0, double x1, double y1)
{
    PLFLT xs[] = {x0, x1}, ys[] = {y0, y1};
    pls.line(2, xs, ys);
}

void draw_levels(plstream& pls, double left, double right)
{
    pls.width(1.0);
    pls.col0(grid);
    draw_line(pls, left, 0.0, right, 0.0);
    pls.col0(threshold);
    pls.lsty(2);
    draw_line(pls, left, genome_lod, right, genome_lod);
    pls.lsty(3);
    draw_line(pls, left, suggestive_lod, right, suggestive_lod);
    pls.lsty(1);
}

void draw_scores(plstream& pls, const figure_chromosome& chromosome, const double (&viewport)[4],
                 const double (&window)[4])
{
    const double bottom = window[2], top = window[3];
    const std::vector<scan_point> points = sorted_points(chromosome);
    const double far = 10 * (top - bottom);
    if (chromosome.curve) {
        // The HLOD under the lod, which is never above it, so that both show.
        for (auto [pick, colour, width] :
             {std::tuple{&scan_point::hlod, heterogeneity, 2.5}, std::tuple{&scan_point::lod, homogeneity, 1.5}}) {
            std::vector<PLFLT> xs, ys;
            auto flush = [&] {
                if (xs.size() > 1)
                    pls.line(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
                xs.clear();
                ys.clear();
            };
            pls.col0(colour);
            pls.width(width);
            for (const scan_point& p : points) {
                if (!std::isfinite(p.*pick)) {
                    flush();
                    continue;
                }
                xs.push_back(p.position);
                ys.push_back(std::clamp(p.*pick, bottom - far, top + far));
            }
            flush();
            std::vector<double> xs_all, ys_all;
            for (const scan_point& p : points) {
                xs_all.push_back(p.position);
                ys_all.push_back(p.*pick);
            }
            pls.width(1.0);
            mark_exits(pls, xs_all, ys_all, viewport, window);
        }
        return;
    }
    // The HLOD as a larger dot under the lod's, so that equal ones show both.
    for (auto [pick, colour, size] :
         {std::tuple{&scan_point::hlod, heterogeneity, 1.5}, std::tuple{&scan_point::lod, homogeneity, 0.9}}) {
        pls.col0(colour);
        pls.ssym(0.0, size);
        for (const scan_point& p : points) {
            PLFLT x = p.position, y = p.*pick;
            if (std::isfinite(y) && y >= bottom && y <= top)
                pls.poin(1, &x, &y, 17);
        }
    }
    pls.ssym(0.0, 1.0);
}

// The position labels under a mapped panel, only those clear of its edges
// when panels stand side by side.
void draw_position_labels(plstream& pls, double left, double right, bool alone)
{
    const double step = label_step(right - left, (right - left) * mm_per_unit(pls), 5.0 * char_mm(pls));
    std::vector<double> shown;
    for (double v = std::ceil(left / step) * step; v <= right; v += step) {
        const double at = (v - left) / (right - left);
        if (alone || at <= 0.9)
            shown.push_back(v);
    }
    // A lone number under a narrow panel says nothing of its scale.
    if (shown.size() < 2)
        return;
    PLFLT wx0, wx1, wy0, wy1;
    pls.gvpw(wx0, wx1, wy0, wy1);
    for (double v : shown) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", std::abs(v) < 1e-9 ? 0.0 : v);
        pls.mtex("b", 1.3, (v - left) / (right - left), 0.5, text);
        draw_line(pls, v, wy0, v, wy0 + 0.015 * (wy1 - wy0));
    }
}

// Marker ticks on the frame (the top on a map, the bottom in marker order),
// with names where they stand clear of the last name written; `last_mm`
// carries that across panels.
void draw_markers(plstream& pls, const scan_figure& figure, const figure_chromosome& chromosome, double bottom,
                  double top, double& last_mm)
{
    std::vector<figure_marker> markers = chromosome.markers;
    std::stable_sort(markers.begin(), markers.end(),
                     [](const figure_marker& a, const figure_marker& b) { return a.position < b.position; });
    PLFLT wx0, wx1, wy0, wy1;
    pls.gvpw(wx0, wx1, wy0, wy1);
    const double per_unit = mm_per_unit(pls);
    const double tick = 0.025 * (top - bottom);
    const double edge = figure.mapped ? top : bottom;
    const double inward = figure.mapped ? -tick : tick;
    pls.col0(black);
    for (const figure_marker& m : markers)
        draw_line(pls, m.position, edge, m.position, edge + inward);
    pls.schr(0.0, 0.7);
    // PLplot's character height is that of a capital; a line of text needs more.
    const double spacing = 1.8 * char_mm(pls);
    const double offset = 0.02 * (top - bottom);
    for (const figure_marker& m : markers) {
        // The window spans the whole page, so this is the distance from its left.
        const double at_mm = (m.position - wx0) * per_unit;
        if (at_mm - last_mm < spacing)
            continue;
        last_mm = at_mm;
        // Vertical, reading upwards: above the frame from its top, or ending
        // just under its bottom.
        if (figure.mapped)
            pls.ptex(m.position, top + offset, 0.0, 1.0, 0.0, m.name.c_str());
        else
            pls.ptex(m.position, bottom - offset, 0.0, 1.0, 1.0, m.name.c_str());
    }
    pls.schr(0.0, text_scale);
}

std::string chromosome_label(const std::string& name, double width_mm, double char_height)
{
    if (name.empty())
        return {};
    const std::string full = "chromosome " + name;
    if (static_cast<double>(full.size()) * 0.75 * char_height < width_mm)
        return full;
    const std::string short_form = "chr " + name;
    if (static_cast<double>(short_form.size()) * 0.75 * char_height < width_mm)
        return short_form;
    return name;
}

std::string position_text(const scan_figure& figure, const figure_chromosome& chromosome, double position)
{
    char text[64];
    if (figure.mapped) {
        std::snprintf(text, sizeof text, "%.1f cM", position);
        return text;
    }
    for (const figure_marker& m : chromosome.markers)
        if (m.position == position)
            return m.name;
    std::snprintf(text, sizeof text, "marker %g", position);
    return text;
}

std::string peak_text(const scan_figure& figure, const scan_peak& peak)
{
    if (!peak.found)
        return "no peak: every HLOD is 0";
    const figure_chromosome& c = figure.chromosomes[peak.chromosome];
    char head[160];
    std::snprintf(head, sizeof head, "peak HLOD %.2f (α %.2f) at %s%s", peak.hlod, peak.alpha,
                  c.name.empty() ? "" : ("chr " + c.name + ", ").c_str(),
                  position_text(figure, c, peak.position).c_str());
    if (!figure.mapped)
        return head;
    char interval[120];
    std::snprintf(interval, sizeof interval, "; 1-lod interval %s%.1f–%.1f cM%s", peak.low_open ? "≤" : "",
                  peak.low, peak.high, peak.high_open ? "+" : "");
    return std::string(head) + interval;
}

// The support interval as a pale band behind the scores.
void draw_support_band(plstream& pls, const scan_peak& peak, double bottom, double top)
{
    PLFLT xs[] = {peak.low, peak.high, peak.high, peak.low}, ys[] = {bottom, bottom, top, top};
    pls.col0(support_band);
    pls.fill(4, xs, ys);
    pls.col0(black);
}

// The peak: a triangle over it, and its support interval as a bar near the
// bottom of the frame.
void draw_peak(plstream& pls, const scan_peak& peak, double bottom, double top, bool mapped)
{
    const double lift = 0.05 * (top - bottom);
    PLFLT x = peak.position, y = peak.hlod + 0.7 * lift;
    pls.col0(heterogeneity);
    pls.schr(0.0, 0.8);
    pls.string(1, &x, &y, "▼");
    pls.schr(0.0, text_scale);
    if (!mapped)
        return;
    const double bar = bottom + 0.6 * lift;
    pls.width(3.0);
    draw_line(pls, peak.low, bar, peak.high, bar);
    pls.width(1.5);
    for (double end : {peak.low, peak.high})
        draw_line(pls, end, bar - 0.3 * lift, end, bar + 0.3 * lift);
    pls.width(1.0);
}

// The width of a text at the current size, in millimetres: PLplot does not
// say, so it is taken from the number of characters.
double text_mm(plstream& pls, const std::string& text)
{
    const double count = static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    return 0.7 * count * char_mm(pls);
}

struct legend_item {
    std::string text;
    int colour;
    int style;         // line style; 0 for a dot
    double size = 1.0; // of the dot
};

// One row of samples and their texts, centred under the frame at `y`
// millimetres from the page's bottom, in a window of millimetres.
void draw_legend_row(plstream& pls, const std::vector<legend_item>& items, double y, double page_width)
{
    constexpr double sample = 9.0, gap = 2.0, between = 12.0;
    double width = 0.0;
    for (const legend_item& item : items)
        width += sample + gap + text_mm(pls, item.text) + between;
    double x = (page_width - width + between) / 2;
    for (const legend_item& item : items) {
        pls.col0(item.colour);
        if (item.style == 0) {
            PLFLT px = x + sample / 2, py = y;
            pls.ssym(0.0, item.size);
            pls.poin(1, &px, &py, 17);
            pls.ssym(0.0, 1.0);
        } else {
            pls.lsty(item.style);
            pls.width(item.style == 1 ? 2.0 : 1.0);
            draw_line(pls, x, y, x + sample, y);
            pls.lsty(1);
            pls.width(1.0);
        }
        pls.col0(black);
        pls.ptex(x + sample + gap, y, 1.0, 0.0, 0.0, item.text.c_str());
        x += sample + gap + text_mm(pls, item.text) + between;
    }
}

void draw_legend(plstream& pls, const scan_figure& figure, const scan_peak& peak)
{
    const bool curve = std::any_of(figure.chromosomes.begin(), figure.chromosomes.end(),
                                   [](const figure_chromosome& c) { return c.curve; });
    const int kind = curve ? 1 : 0;
    PLFLT sx0, sx1, sy0, sy1;
    pls.gspa(sx0, sx1, sy0, sy1);
    pls.vpor(0.0, 1.0, 0.0, 1.0);
    pls.wind(0.0, sx1 - sx0, 0.0, sy1 - sy0);
    pls.schr(0.0, 0.8);
    const double height = sy1 - sy0;
    draw_legend_row(pls,
                    {{"total lod (α = 1)", homogeneity, kind, 0.9},
                     {"HLOD (maximised over α)", heterogeneity, kind, 1.5},
                     {"lod 3", threshold, 2},
                     {"1.9 (suggestive)", threshold, 3}},
                    0.075 * height, sx1 - sx0);
    // The peak's line under the legend, its mark in the peak's colour.
    const std::string line = peak_text(figure, peak);
    const double mark = peak.found ? text_mm(pls, "▼ ") : 0.0;
    const double x = (sx1 - sx0 - mark - text_mm(pls, line)) / 2;
    const double y = 0.03 * height;
    if (peak.found) {
        pls.col0(heterogeneity);
        pls.ptex(x, y, 1.0, 0.0, 0.0, "▼");
    }
    pls.col0(black);
    pls.ptex(x + mark, y, 1.0, 0.0, 0.0, line.c_str());
    pls.schr(0.0, text_scale);
}

void draw_panel(plstream& pls, const scan_figure& figure, std::size_t k, const std::pair<double, double>& place,
                const std::pair<double, double>& lods, const scan_peak& peak, double& last_mm)
{
    const figure_chromosome& chromosome = figure.chromosomes[k];
    const layout frame = layout_of(figure);
    const auto [left, right] = span_of(figure, chromosome);
    const auto [bottom, top] = lods;
    const double viewport[4] = {place.first, place.second, frame.bottom, frame.top};
    const double window[4] = {left, right, bottom, top};
    pls.vpor(viewport[0], viewport[1], viewport[2], viewport[3]);
    pls.wind(left, right, bottom, top);
    if (peak.found && peak.chromosome == k && figure.mapped)
        draw_support_band(pls, peak, bottom, top);
    draw_levels(pls, left, right);
    draw_scores(pls, chromosome, viewport, window);
    pls.col0(black);
    // The lod axis's ticks and numbers on the first panel only: on every
    // panel of a genome they would crowd the frames.
    pls.box("bc", 0, 0, k == 0 ? "bcnstv" : "bc", 0, 0);
    if (k == 0)
        pls.mtex("l", 3.2, 0.5, 0.5, "lod score");
    const bool alone = figure.chromosomes.size() == 1;
    if (figure.mapped)
        draw_position_labels(pls, left, right, alone);
    PLFLT sx0, sx1, sy0, sy1;
    pls.gspa(sx0, sx1, sy0, sy1);
    const double width_mm = (place.second - place.first) * (sx1 - sx0);
    const std::string label = chromosome_label(chromosome.name, width_mm, char_mm(pls));
    if (!label.empty())
        pls.mtex(figure.mapped ? "b" : "t", figure.mapped ? 2.7 : 0.6, 0.5, 0.5, label.c_str());
    // Names, ticks and the peak's mark may stand on or beyond the frame.
    unclip(pls, viewport, window);
    draw_markers(pls, figure, chromosome, bottom, top, last_mm);
    if (peak.found && peak.chromosome == k)
        draw_peak(pls, peak, bottom, top, figure.mapped);
}

void draw_scan(plstream& pls, const scan_figure& figure)
{
    pls.adv(0);
    pls.vpor(0.0, 1.0, 0.0, 1.0);
    pls.col0(black);
    pls.schr(0.0, 1.1);
    pls.mtex("t", -1.5, 0.5, 0.5, figure.title.c_str());
    pls.schr(0.0, text_scale);
    if (figure.chromosomes.empty())
        return;
    const scan_peak peak = find_peak(figure);
    const std::pair<double, double> lods = lod_range(figure);
    const std::vector<std::pair<double, double>> places = panel_places(figure);
    double last_mm = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < figure.chromosomes.size(); ++k)
        draw_panel(pls, figure, k, places[k], lods, peak, last_mm);
    // The levels named at the right of the last panel.
    const layout frame = layout_of(figure);
    pls.vpor(frame_left, frame_right, frame.bottom, frame.top);
    pls.wind(0.0, 1.0, lods.first, lods.second);
    pls.col0(threshold);
    pls.schr(0.0, 0.75);
    unclip(pls, {frame_left, frame_right, frame.bottom, frame.top}, {0.0, 1.0, lods.first, lods.second});
    // 3 just above its line and 1.9 just under its own, so that they stay apart.
    const double nudge = 0.012 * (lods.second - lods.first);
    pls.ptex(1.006, genome_lod + nudge, 1.0, 0.0, 0.0, "3");
    pls.ptex(1.006, suggestive_lod - 3.0 * nudge, 1.0, 0.0, 0.0, "1.9");
    pls.schr(0.0, text_scale);
    pls.col0(black);
    if (figure.mapped) {
        pls.vpor(frame_left, frame_right, frame.bottom, frame.top);
        pls.mtex("b", 4.1, 0.5, 0.5, "position (cM)");
    }
    draw_legend(pls, figure, peak);
}

// Walks from the peak while the HLOD stays within 1 of it, to where the
// line between two points crosses that level.
void widen_interval(const std::vector<scan_point>& points, std::size_t at, scan_peak& peak)
{
    const double level = peak.hlod - 1.0;
    auto crossing = [&](const scan_point& in, const scan_point& out) {
        return in.position + (in.hlod - level) / (in.hlod - out.hlod) * (out.position - in.position);
    };
    std::size_t i = at;
    while (i > 0 && points[i - 1].hlod >= level)
        --i;
    peak.low_open = i == 0;
    peak.low = i == 0 ? points[0].position : crossing(points[i], points[i - 1]);
    std::size_t j = at;
    while (j + 1 < points.size() && points[j + 1].hlod >= level)
        ++j;
    peak.high_open = j + 1 == points.size();
    peak.high = peak.high_open ? points[j].position : crossing(points[j], points[j + 1]);
}

} // namespace

scan_peak find_peak(const scan_figure& figure)
{
    scan_peak peak;
    for (std::size_t k = 0; k < figure.chromosomes.size(); ++k) {
        const std::vector<scan_point> points = sorted_points(figure.chromosomes[k]);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (points[i].hlod > peak.hlod) {
                peak.found = true;
                peak.chromosome = k;
                peak.position = points[i].position;
                peak.hlod = points[i].hlod;
                peak.alpha = points[i].alpha;
            }
        }
    }
    if (peak.found) {
        const std::vector<scan_point> points = sorted_points(figure.chromosomes[peak.chromosome]);
        std::size_t at = 0;
        while (points[at].position != peak.position || points[at].hlod != peak.hlod)
            ++at;
        widen_interval(points, at, peak);
    }
    return peak;
}

plot_outcome plot_scan(const scan_figure& figure, const std::string& path, const std::string& file,
                       const plot_options& options)
{
    plot_outcome outcome;
    const std::optional<plot_format> format = plot_format_of(path);
    if (!format) {
        outcome.message = "the scan plot file " + path + " must end in .svg, .png or .pdf";
        return outcome;
    }
    const figure_files staged({path}, {file}, options);
    {
        plstream pls;
        start_stream(pls, *format, staged.file(0), options);
        draw_scan(pls, figure);
    }
    return staged.drawn(path);
}
