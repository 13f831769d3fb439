#pragma once
// The data of one homogeneity test: the recombination fractions and, family
// by family, the likelihood ratios that the analysis maximises.

#include <string>
#include <vector>

// The dialogue's capacity; batch mode takes whatever its tables hold.
inline constexpr int max_lod_count = 20;
inline constexpr int max_family_count = 50;
// The largest lod score a test takes. Far above what any family gives, it
// keeps the sums, the chi-squares and the printed columns finite and in
// shape; a lod above it is refused where it is read. Lods below -30 only
// exclude their point, so no lower bound applies.
inline constexpr double largest_lod = 10000.0;

// Indices run from 0 here; column lod_count is the appended θ = 0.5.
struct test_data {
    int lod_count = 0;
    bool want_tables = false;
    std::vector<double> theta;   // lod_count + 1 entries
    std::vector<bool> excluded;  // lod_count entries
    std::vector<double> lod_sum; // lod_count + 1 entries
    int family_count = 0;
    // 10^lod, or 0 when the lod is below -30, one row of lod_count per
    // family. A lod above the double range of 10^lod (about 308) leaves
    // +infinity here; the analysis then works from `lod`, so the infinity
    // never reaches a result.
    std::vector<std::vector<double>> likelihood;
    std::vector<std::vector<double>> lod;
    // Batch mode: the families' words, which its report names them by;
    // empty in the dialogue, whose families are numbered.
    std::vector<std::string> names;
};

// The lods of a family with r recombinants and s non-recombinants at the
// first `lod_count` fractions of `theta`: log10 of (2θ)^r (2(1-θ))^s, with
// log10 2 taken as 0.30103 and -90 at θ = 0 when there are recombinants.
void lods_from_counts(double r, double s, const test_data& data, double* lods);

// Enters the next family with its `lod_count` lods: adds them to the sums,
// sets the likelihood ratios and marks the fractions that a lod below -30
// excludes.
void enter_family(test_data& data, const double* lods);

// Starts a test at the fractions `theta`: sets lod_count, clears the sums
// and exclusions, appends θ = 0.5 and forgets the families.
void start_test(test_data& data, std::vector<double> theta);
