#pragma once
// The admixture analysis of one test: H1 (linkage in all families) and H2
// (linkage in a proportion α of them) maximised over the entered θ and a
// fixed α grid, the chi-square components and each family's posterior
// probability of linkage, written as the report of the test.

#include <array>
#include <cstdio>

#include "hetlod/test_data.h"

struct analysis_result {
    double h1_lod = 0.0;
    int h1_index = 0;  // index into theta; lod_count is θ = 0.5
    double h2_lod = 0.0;
    double h2_alpha = 1.0;
    int h2_index = 0;
    double c_het = 0.0, c_link = 0.0, c_tot = 0.0;
    double p_het = 0.0, p_link = 0.0, p_tot = 0.0;
    std::array<double, max_family_count> posterior{};
};

// Analyses the test and writes its report (and the lod table when wanted)
// to `output`. The excluded entries of data.lod_sum become -99.
analysis_result analyse_test(test_data& data, std::FILE* output);

// Writes one row of the lod table: α, then `count` values, wrapping once
// after the tenth.
void print_lod_row(std::FILE* output, double alpha, const double* values, int count);

// The one-sided p-value of a chi-square c with one degree of freedom: the
// upper tail of the standard normal at √c, by the rational approximation
// 26.2.16 of the Handbook of Mathematical Functions.
double linkage_p_value(double c);
