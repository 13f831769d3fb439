#pragma once
// Plots of the runs of a lod table, one page per run, drawn with PLplot:
// the lod curves against θ (the total under homogeneity, the HLOD
// maximised over α, and each family's lod, faint), and the α × θ surface
// of ln L, shaded, with its maximum marked. The analysis is hetlod's own.

#include <optional>
#include <string>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/run_lods.h"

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

// The files that plot_runs writes for `run_count` pages: `path` itself,
// unless the format holds one page per file (SVG and PNG) and there are
// several runs; page k then goes to STEM-k.EXT, k padded to one width.
std::vector<std::string> plot_files(const std::string& path, std::size_t run_count);

struct plot_outcome {
    bool ok = false;
    std::string message; // why the plot failed, for a message that names it
    std::vector<std::string> files;
};

// The files in place that a plot at `path` may have written, with any
// number of pages: `path` itself and every STEM-k.EXT.
std::vector<std::string> plot_files_in_place(const std::string& path);

// Draws one page per run for the files that plot_files names, into
// `pages`, the files the caller gave for them in that order (staged, to be
// put in place with the caller's other outputs). A fault of PLplot ends
// the program, after the leftovers that the ending signals would remove
// are removed.
plot_outcome plot_runs(const std::vector<run_lods>& runs, const std::string& path,
                       const std::vector<std::string>& pages, const plot_options& options = {});
