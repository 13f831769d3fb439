#pragma once
// The figure of a whole scan, drawn with PLplot: a panel per chromosome,
// side by side along one lod axis, the total lod and the HLOD along each,
// the markers as ticks, the lines at lod 3 and at the suggestive 1.9, and
// the highest HLOD with its one-lod support interval.

#include <cstddef>
#include <string>

#include "hetlod/plot/plot_output.h"
#include "hetlod/plot/scan_figure.h"

// The suggestive level drawn beside lod 3.
inline constexpr double suggestive_lod = 1.9;

struct scan_peak {
    bool found = false; // no point has an HLOD above 0
    std::size_t chromosome = 0;
    double position = 0.0, hlod = 0.0, alpha = 0.0;
    // The stretch around the peak where the HLOD stays within 1 of it,
    // linear between points; open where it reaches the chromosome's end.
    double low = 0.0, high = 0.0;
    bool low_open = false, high_open = false;
};

// The highest HLOD of the figure (the first of equal ones) and its interval.
scan_peak find_peak(const scan_figure& figure);

// Draws the figure as one page for `path` (.svg, .png or .pdf) into
// `file`, which the caller staged to put in place with its other outputs.
plot_outcome plot_scan(const scan_figure& figure, const std::string& path, const std::string& file,
                       const plot_options& options = {});
