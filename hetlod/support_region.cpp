/*
 * Finds and prints the span of α and of θ over the grid cells whose lod reaches a threshold below
 * the maximum. find_support visits the surface's cells, then the no-linkage column and row,
 * widening one range per axis, and marks the bounds that meet the ends of the grid; write_support
 * prints the result. The two ranges are kept apart, so a pair taken from inside both need not
 * itself lie in the region.
 */
#include "hetlod/support_region.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Widens [low, high] to hold `value`.
void take(double value, bool& any, double& low, double& high)
{
    low = any ? std::min(low, value) : value;
    high = any ? std::max(high, value) : value;
    any = true;
}

} // namespace

support_region find_support(const test_data& data, const analysis_result& result, double difference)
{
    const int n = data.lod_count;
    const lod_surface& surface = result.surface;
    // Dividing by ln 10 turns a difference in ln L into one in lod: with a maximum lod of 3.0 and
    // a difference of 2.303, the threshold is about 2.0.
    const double threshold = result.h2_lod - difference / std::numbers::ln10;
    // data.theta includes the appended 0.5, so the largest θ of the grid is 0.5 unless a larger
    // one was entered.
    const auto [theta_min, theta_max] = std::minmax_element(data.theta.begin(), data.theta.end());

    support_region region;
    region.difference = difference;
    bool any_alpha = false, any_theta = false;
    double alpha_low = 0, alpha_high = 0, theta_low = 0, theta_high = 0;
    auto visit = [&](double alpha, int j, double lod) {
        if (lod < threshold)
            return;
        take(alpha, any_alpha, alpha_low, alpha_high);
        take(data.theta[j], any_theta, theta_low, theta_high);
    };
    for (std::size_t r = 0; r < surface.alpha.size(); ++r) {
        for (int j = 0; j < n; ++j) {
            if (surface.candidate[r][j])
                visit(surface.alpha[r], j, surface.lod[r][j]);
        }
        visit(surface.alpha[r], n, 0.0);
    }
    for (int j = 0; j <= n; ++j)
        visit(0.0, j, 0.0);

    // The maximum itself is always inside, so the bounds are set.
    region.alpha_low = {alpha_low, alpha_low == 0.0};
    region.alpha_high = {alpha_high, alpha_high == 1.0};
    // The bounds are copies of entries of data.theta, so comparing them exactly with its ends is
    // sound.
    region.theta_low = {theta_low, theta_low == *theta_min};
    region.theta_high = {theta_high, theta_high == *theta_max};
    const double theta_hat = data.theta[result.h2_index];
    region.maximum_at_alpha_edge = result.h2_alpha == 1.0 || result.h2_alpha == 0.0;
    region.maximum_at_theta_edge = theta_hat == *theta_min || theta_hat == *theta_max;
    return region;
}

namespace {

void write_range(std::FILE* output, const char* name, const support_bound& low, const support_bound& high)
{
    std::fprintf(output, " %-6s%7.2lf to %.2lf", name, low.value, high.value);
    // With just one bound at the edge, the note gives that bound's value.
    if (low.at_edge && high.at_edge)
        std::fputs("   both ends at the edge of the grid", output);
    else if (low.at_edge || high.at_edge)
        std::fprintf(output, "   at the edge of the grid at %.2lf", low.at_edge ? low.value : high.value);
    std::fputs("\n", output);
}

} // namespace

void write_support(std::FILE* output, const support_region& region)
{
    std::fprintf(output, "\n Support region: ln L within %.3lf of its maximum (lod within %.3lf)\n",
                 region.difference, region.difference / std::numbers::ln10);
    write_range(output, "Alpha", region.alpha_low, region.alpha_high);
    write_range(output, "Theta", region.theta_low, region.theta_high);
    if (region.maximum_at_alpha_edge && region.maximum_at_theta_edge)
        std::fputs(" The maximum lies at the edge of the grid in alpha and in theta.\n", output);
    else if (region.maximum_at_alpha_edge)
        std::fputs(" The maximum lies at the edge of the grid in alpha.\n", output);
    else if (region.maximum_at_theta_edge)
        std::fputs(" The maximum lies at the edge of the grid in theta.\n", output);
}
