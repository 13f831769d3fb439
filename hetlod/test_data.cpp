#include "hetlod/test_data.h"

#include <cmath>
#include <utility>

namespace {

// The lod of a family must use this constant, not the exact log10 2: the
// printed decimals of every count-based test depend on it.
constexpr double log10_of_2 = 0.30103;
constexpr double exclusion_lod = -30.0;

} // namespace

void lods_from_counts(double r, double s, const test_data& data, double* lods)
{
    const double c = (r + s) * log10_of_2;
    for (int i = 0; i < data.lod_count; ++i) {
        const double theta = data.theta[i];
        if (r != 0.0 && theta == 0.0) {
            lods[i] = -90.0;
            continue;
        }
        // A count of 0 contributes nothing, even where its logarithm is
        // not finite (r = 0 at θ = 0, s = 0 at θ = 1).
        const double r_term = r != 0.0 ? r * std::log10(theta) : 0.0;
        const double s_term = s != 0.0 ? s * std::log10(1.0 - theta) : 0.0;
        lods[i] = (c + r_term) + s_term;
    }
}

void enter_family(test_data& data, const double* lods)
{
    const int n = data.lod_count;
    std::vector<double>& likelihood = data.likelihood.emplace_back(n);
    std::vector<double>& kept = data.lod.emplace_back(lods, lods + n);
    ++data.family_count;
    for (int i = 0; i < n; ++i) {
        data.lod_sum[i] += kept[i];
        if (kept[i] < exclusion_lod) {
            likelihood[i] = 0.0;
            data.excluded[i] = true;
        } else {
            likelihood[i] = std::pow(10.0, kept[i]);
        }
    }
}

void start_test(test_data& data, std::vector<double> theta)
{
    const int n = static_cast<int>(theta.size());
    data.lod_count = n;
    data.theta = std::move(theta);
    data.theta.push_back(0.5);
    data.excluded.assign(n, false);
    data.lod_sum.assign(n + 1, 0.0);
    data.family_count = 0;
    data.likelihood.clear();
    data.lod.clear();
}
