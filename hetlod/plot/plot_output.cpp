/*
 * Settles which files a figure goes to, opens PLplot on one of them with the shared page and
 * colours, and afterwards tells from the files on disk whether something was drawn. The path's
 * extension picks the format and the naming of the files. A figure_files object has to exist
 * before its streams are opened, since its constructor installs the exit handler, and drawn() has
 * to wait until they are closed.
 */
#include "hetlod/plot/plot_output.h"

#include <plplot.h>
#include <plstream.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/ending_signals.h"
#include "support/publish_set.h"

namespace {

// PLplot ends the process on a fault of its own: what the program left
// unfinished goes first, and the message names the program.
std::string fault_program = "hetlod";
// PLplot hands the handler nothing but a message, so the name and the exit code reach it through
// these two variables.
int fault_code = 3;

int plot_exit_handler(const char* message)
{
    remove_leftovers();
    std::fprintf(stderr, "%s: the plot could not be drawn: %s\n", fault_program.c_str(), message);
    return fault_code;
}

// Changes ASCII letters only, whatever the locale, so the other bytes of a UTF-8 name pass through
// unchanged.
std::string lower_case(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string extension_of(const std::string& path)
{
    // A dot before the last slash belongs to a folder: runs.d/scan has no extension,
    // runs.d/scan.svg has .svg.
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

std::vector<std::string> plot_files(const std::string& path, std::size_t page_count)
{
    const std::optional<plot_format> format = plot_format_of(path);
    // An unknown format also gets the path alone, so the list is never empty.
    if (!format || *format == plot_format::pdf || page_count <= 1)
        return {path};
    const std::string extension = extension_of(path);
    const std::string stem = path.substr(0, path.size() - extension.size());
    // With 12 pages the width is 2, so scan.svg becomes scan-01.svg to scan-12.svg and the names
    // sort in page order.
    const std::size_t width = std::to_string(page_count).size();
    std::vector<std::string> files;
    for (std::size_t k = 1; k <= page_count; ++k) {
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
    // lstat looks at the name itself, so a symbolic link whose target is gone is found too.
    if (lstat(path.c_str(), &st) == 0)
        found.push_back(path);
    return found;
}

figure_files::figure_files(std::vector<std::string> targets, std::vector<std::string> files,
                           const plot_options& options)
    : targets_(std::move(targets)), files_(std::move(files))
{
    fault_program = options.program;
    fault_code = options.fault_code;
    plsexit(plot_exit_handler);
}

bool figure_files::usable(std::string& message) const
{
    if (files_.size() == targets_.size())
        return true;
    message = "no file to draw each page of " + (targets_.empty() ? std::string() : targets_.front()) + " into";
    return false;
}

plot_outcome figure_files::drawn(const std::string& path) const
{
    plot_outcome outcome;
    // One empty or absent file fails the whole figure; on success the outcome lists the targets,
    // not the staged files.
    outcome.ok = std::all_of(files_.begin(), files_.end(), non_empty);
    if (outcome.ok)
        outcome.files = targets_;
    else
        outcome.message = "PLplot wrote nothing to " + path;
    return outcome;
}

void start_stream(plstream& pls, plot_format format, const std::string& file, const plot_options& options)
{
    using namespace plot_colour;
    // The device, file, page size and colours are set before init, which opens the device with
    // them.
    pls.sdev(device_of(format));
    pls.sfnam(file.c_str());
    pls.spage(0, 0, options.width, options.height, 0, 0);
    pls.scolbg(255, 255, 255);
    pls.scol0(black, 0, 0, 0);
    pls.scol0(homogeneity, 0, 90, 200);
    pls.scol0(heterogeneity, 210, 30, 30);
    pls.scol0a(family, 120, 120, 120, 0.35);
    pls.scol0(grid, 150, 150, 150);
    pls.scol0(below, 215, 220, 228);
    pls.scol0(threshold, 90, 90, 90);
    pls.scol0a(support_band, 210, 30, 30, 0.12);
    // A map from dark to light, so that higher ln L reads as brighter.
    PLFLT at[] = {0.0, 0.5, 1.0};
    PLFLT red[] = {0.27, 0.13, 0.99}, green[] = {0.0, 0.57, 0.91}, blue[] = {0.33, 0.55, 0.14};
    // The control points are RGB and PLplot interpolates between them: at 0.25, red is halfway
    // from 0.27 to 0.13, so 0.20.
    pls.scmap1l(true, 3, at, red, green, blue, nullptr);
    pls.init();
}

void unclip(plstream& pls, const double (&viewport)[4], const double (&window)[4])
{
    // Window units per unit of page. A viewport from 0.1 to 0.9 with a window from 0 to 8 gives
    // 10, so the full page runs from -1 to 9 and x = 0 still falls at 0.1.
    const double sx = (window[1] - window[0]) / (viewport[1] - viewport[0]);
    const double sy = (window[3] - window[2]) / (viewport[3] - viewport[2]);
    pls.vpor(0.0, 1.0, 0.0, 1.0);
    pls.wind(window[0] - viewport[0] * sx, window[1] + (1.0 - viewport[1]) * sx, window[2] - viewport[2] * sy,
             window[3] + (1.0 - viewport[3]) * sy);
}

// Where a curve crosses the bottom or top of the frame: the finite
// stretches by interpolation, and a lod of minus infinity at its point.
namespace {

std::vector<std::pair<double, double>> exits_of(const std::vector<double>& x, const std::vector<double>& y,
                                                double bottom, double top)
{
    std::vector<std::pair<double, double>> exits;
    // A curve that starts beyond the frame is marked where it starts.
    if (!y.empty() && std::isfinite(y[0]) && (y[0] < bottom || y[0] > top))
        exits.emplace_back(x[0], y[0] < bottom ? bottom : top);
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double a = y[i - 1], b = y[i];
        // There is no slope to interpolate towards an infinite value, so the mark goes at that
        // point's x, on the bottom edge. If the finite neighbour is already outside the frame, no
        // mark is added here.
        if (std::isfinite(a) != std::isfinite(b)) {
            const double finite = std::isfinite(a) ? a : b;
            if (finite >= bottom && finite <= top)
                exits.emplace_back(x[std::isfinite(a) ? i : i - 1], bottom);
            continue;
        }
        // The product is negative when the ends lie on opposite sides of the level, in either
        // direction. From 1 down to -3 with the bottom at -2, the crossing is (-2 - 1) / (-3 - 1)
        // = 0.75 of the way along.
        for (double level : {bottom, top})
            if (std::isfinite(a) && (a - level) * (b - level) < 0)
                exits.emplace_back(x[i - 1] + (level - a) / (b - a) * (x[i] - x[i - 1]), level);
    }
    return exits;
}

} // namespace

// A small triangle at each place where a curve leaves the frame, pointing
// the way it goes; drawn unclipped, so that it stays whole on the edge.
void mark_exits(plstream& pls, const std::vector<double>& x, const std::vector<double>& y,
                const double (&viewport)[4], const double (&window)[4])
{
    const std::vector<std::pair<double, double>> exits = exits_of(x, y, window[2], window[3]);
    if (exits.empty())
        return;
    unclip(pls, viewport, window);
    for (const auto& [ex, ey] : exits) {
        PLFLT px = ex, py = ey;
        pls.string(1, &px, &py, ey <= window[2] ? "▼" : "▲");
    }
    // Later drawing by the caller relies on the frame's own coordinates and clipping.
    pls.vpor(viewport[0], viewport[1], viewport[2], viewport[3]);
    pls.wind(window[0], window[1], window[2], window[3]);
}
