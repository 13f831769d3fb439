#pragma once
// What the page of one run shows, taken from the run and the analysis that
// batch mode (or a caller such as linkprep) has already made, so that the
// α × θ surface is computed once. A page keeps at most a few hundred rows
// of the α grid: enough for the picture, and small on a fine grid.

#include <string>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/run_lods.h"

struct run_page {
    std::string title;
    std::string x_label;                       // θ, a fraction within an interval, or a position
    std::string x_symbol;                      // its short name in titles
    std::string lod_title;                     // the title of the lod panel
    std::vector<double> x;                     // the run's points, sorted, each once
    std::vector<double> total;                 // the lod sum at α = 1
    std::vector<double> hlod;                  // the lod maximised over α
    std::vector<double> hlod_alpha;            // the α of that maximum
    std::vector<std::vector<double>> families; // family lods at the sorted points
    std::vector<double> alpha;                 // the α grid shown, ascending, from 0
    std::vector<std::vector<double>> ln_l;     // ln L at [point][α]; NaN where none
    double alpha_hat = 0, x_hat = 0, ln_l_max = 0;
    bool linked = false; // the maximum is not that of no linkage
    // The run's maxima as the analysis found them, at the points entered.
    double h1_lod = 0, h2_lod = 0, h2_alpha = 0;
};

// The longest α grid that a page keeps.
inline constexpr std::size_t page_alpha_rows = 250;

// The page of `run`, whose analysis is `result`.
run_page page_of(const run_lods& run, const analysis_result& result);

// Whether the run's points are map positions that move along the map.
bool moves_along_map(const run_lods& run);
