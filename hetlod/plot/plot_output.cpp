#include "hetlod/plot/plot_output.h"

#include <plplot.h>
#include <plstream.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hetlod/staged_file.h"

namespace {

// The figure being drawn, for PLplot's exit handler.
std::vector<std::string> staged_files;
std::vector<std::string> staged_targets;

// Removes the temporary files, never a target drawn in place.
void remove_staged()
{
    for (std::size_t k = 0; k < staged_files.size(); ++k)
        if (k >= staged_targets.size() || staged_files[k] != staged_targets[k])
            std::remove(staged_files[k].c_str());
    staged_files.clear();
    staged_targets.clear();
}

int plot_exit_handler(const char* message)
{
    remove_staged();
    std::fprintf(stderr, "hetlod: the plot could not be drawn: %s\n", message);
    return 3;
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
    if (!format || *format == plot_format::pdf || page_count <= 1)
        return {path};
    const std::string extension = extension_of(path);
    const std::string stem = path.substr(0, path.size() - extension.size());
    const std::size_t width = std::to_string(page_count).size();
    std::vector<std::string> files;
    for (std::size_t k = 1; k <= page_count; ++k) {
        std::string number = std::to_string(k);
        number.insert(0, width - number.size(), '0');
        files.push_back(stem + "-" + number + extension);
    }
    return files;
}

staged_plot::~staged_plot()
{
    if (!targets_.empty())
        remove_staged();
}

bool staged_plot::stage(const std::vector<std::string>& targets, std::string& message)
{
    remove_staged();
    targets_ = targets;
    staged_targets = targets;
    for (const std::string& target : targets) {
        if (is_special_file(target)) {
            staged_files.push_back(target);
            continue;
        }
        std::string staged = stage_beside(target, message);
        if (staged.empty()) {
            remove_staged();
            targets_.clear();
            return false;
        }
        staged_files.push_back(std::move(staged));
    }
    plsexit(plot_exit_handler);
    return true;
}

const std::string& staged_plot::file(std::size_t k) const
{
    return staged_files[k];
}

plot_outcome staged_plot::publish(const std::string& path)
{
    plot_outcome outcome;
    bool drawn = true;
    for (std::size_t k = 0; k < targets_.size(); ++k)
        drawn = drawn && (staged_files[k] == targets_[k] || non_empty(staged_files[k]));
    for (std::size_t k = 0; drawn && k < targets_.size(); ++k) {
        if (staged_files[k] == targets_[k])
            continue;
        if (std::rename(staged_files[k].c_str(), targets_[k].c_str()) != 0) {
            outcome.message = "cannot write " + targets_[k] + ": " + std::strerror(errno);
            drawn = false;
        }
    }
    if (!drawn && outcome.message.empty())
        outcome.message = "PLplot wrote nothing to " + path;
    remove_staged();
    outcome.ok = drawn;
    if (drawn)
        outcome.files = targets_;
    targets_.clear();
    return outcome;
}

void start_stream(plstream& pls, plot_format format, const std::string& file, const plot_options& options)
{
    using namespace plot_colour;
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
    pls.scmap1l(true, 3, at, red, green, blue, nullptr);
    pls.init();
}

void unclip(plstream& pls, const double (&viewport)[4], const double (&window)[4])
{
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
        if (std::isfinite(a) != std::isfinite(b)) {
            const double finite = std::isfinite(a) ? a : b;
            if (finite >= bottom && finite <= top)
                exits.emplace_back(x[std::isfinite(a) ? i : i - 1], bottom);
            continue;
        }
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
    pls.vpor(viewport[0], viewport[1], viewport[2], viewport[3]);
    pls.wind(window[0], window[1], window[2], window[3]);
}
