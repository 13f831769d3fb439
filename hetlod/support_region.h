#pragma once
// The joint support region of (α, θ) over the grid of an analysis: the
// grid points whose ln L lies within a chosen difference of the maximum.
// The grid is the lod table's: α = 1, the α grid, and α = 0, by the
// entered θ and θ = 0.5; the α = 0 row and the θ = 0.5 column, no
// linkage, have the lod 0, and cells the table shows as -99 are outside.

#include <cstdio>

#include "hetlod/analysis.h"
#include "hetlod/test_data.h"

struct support_bound {
    double value = 0.0;
    bool at_edge = false; // the bound is the smallest or largest of the grid
};

struct support_region {
    double difference = 0.0; // in ln L
    support_bound alpha_low, alpha_high, theta_low, theta_high;
    bool maximum_at_alpha_edge = false; // α̂ is 1 or 0
    bool maximum_at_theta_edge = false; // θ̂ is the smallest or largest θ
};

support_region find_support(const test_data& data, const analysis_result& result, double difference);

// Writes the region under a run's report.
void write_support(std::FILE* output, const support_region& region);
