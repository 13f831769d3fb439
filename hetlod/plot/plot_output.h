#pragma once
// What every figure of the plot unit shares: the formats, the page size,
// the files a figure goes to, and how they are drawn: into files that the
// caller has staged, to be put in place with its other outputs.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hetlod/analysis.h"

class plstream;

struct plot_options {
    int width = 1200; // pixels for PNG, points for SVG and PDF
    int height = 600;
    double alpha_step = default_alpha_step;
    // When set, the surface also shows the border of the support region at
    // this ln L difference.
    std::optional<double> support;
    // Names the program in the message of a fault that ends it, and the
    // exit code it then ends with.
    std::string program = "hetlod";
    int fault_code = 3;
};

enum class plot_format { svg, png, pdf };

// The format that the file name's extension picks (.svg, .png or .pdf, in
// any letter case), or nothing.
std::optional<plot_format> plot_format_of(const std::string& path);

// The files of a figure of `page_count` pages: `path` itself, unless the
// format holds one page per file (SVG and PNG) and there are several
// pages; page k then goes to STEM-k.EXT, k padded to one width.
std::vector<std::string> plot_files(const std::string& path, std::size_t page_count);

struct plot_outcome {
    bool ok = false;
    std::string message; // why the plot failed, for a message that names it
    std::vector<std::string> files;
};

// The files in place that a figure at `path` may have written, with any
// number of pages: `path` itself and every STEM-k.EXT.
std::vector<std::string> plot_files_in_place(const std::string& path);

// The files one figure is drawn into, staged by the caller, one per target.
// PLplot ends the process on a fault of its own; what the program left
// unfinished is removed first, and the message names the program.
class figure_files {
public:
    figure_files(std::vector<std::string> targets, std::vector<std::string> files, const plot_options& options);

    // False, with the reason in `message`, when there is not one file per target.
    bool usable(std::string& message) const;
    // The file that page k is drawn into.
    const std::string& file(std::size_t k) const { return files_[k]; }
    // The outcome once every page is drawn: every file must hold something.
    plot_outcome drawn(const std::string& path) const;

private:
    std::vector<std::string> targets_;
    std::vector<std::string> files_;
};

// Opens `pls` on `file` in the format's driver, with the page size and the
// colours that the figures share.
void start_stream(plstream& pls, plot_format format, const std::string& file, const plot_options& options);

// The colours of map 0 that the figures use.
namespace plot_colour {
inline constexpr int black = 1, homogeneity = 2, heterogeneity = 3, family = 4, grid = 5, below = 6, threshold = 7,
                     support_band = 8;
}

// Sets a viewport over the whole page whose window continues that of the
// viewport (vx0, vx1, vy0, vy1) with the window (x0, x1, y0, y1), so that a
// mark or a label at the frame's edge is drawn whole instead of clipped.
void unclip(plstream& pls, const double (&viewport)[4], const double (&window)[4]);

// Marks with a small triangle each place where the curve (x, y) leaves the
// frame of the viewport and window given, which are current again after.
void mark_exits(plstream& pls, const std::vector<double>& x, const std::vector<double>& y,
                const double (&viewport)[4], const double (&window)[4]);
