#pragma once
// The admixture analysis of one test: H1 (linkage in all families) and H2
// (linkage in a proportion α of them) maximised over the entered θ and a
// fixed α grid, the chi-square components and each family's posterior
// probability of linkage, written as the report of the test.

#include <cstdio>
#include <vector>

#include "hetlod/test_data.h"

// The dialogue's α grid: 0.95, 0.90, ..., 0.05 below α = 1.
inline constexpr double default_alpha_step = 0.05;
// The lod a table shows where there is none: an excluded θ at α = 1, or a
// product of likelihoods below 1e-30.
inline constexpr double no_lod = -99.0;

// The lods over the grid: row 0 is α = 1 (the lod sums), then α from
// 1 - step downwards. The α = 0 row, all zeros, is not stored. Column
// lod_count is θ = 0.5, where every lod is 0.
struct lod_surface {
    std::vector<double> alpha;
    std::vector<std::vector<double>> lod;
    // False where the table shows no_lod: such a cell is never a maximum.
    std::vector<std::vector<bool>> candidate;
};

struct analysis_result {
    double h1_lod = 0.0;
    int h1_index = 0; // index into theta; lod_count is θ = 0.5
    double h2_lod = 0.0;
    double h2_alpha = 1.0;
    int h2_index = 0;
    double c_het = 0.0, c_link = 0.0, c_tot = 0.0;
    double p_het = 0.0, p_link = 0.0, p_tot = 0.0;
    std::vector<double> posterior;
    lod_surface surface;
};

// Analyses the test and writes its report (and the lod table when wanted)
// to `output`, unless that is null. The excluded entries of data.lod_sum become -99. The α grid
// steps down from 1 by `alpha_step` while α stays above a fifth of a step.
analysis_result analyse_test(test_data& data, std::FILE* output, double alpha_step = default_alpha_step);

// Writes one row of the lod table: α, then `count` values, wrapping once
// after the tenth.
void print_lod_row(std::FILE* output, double alpha, const double* values, int count);

// The one-sided p-value of a chi-square c with one degree of freedom: the
// upper tail of the standard normal at √c, by the rational approximation
// 26.2.16 of the Handbook of Mathematical Functions.
double linkage_p_value(double c);
