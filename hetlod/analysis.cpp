#include "hetlod/analysis.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double smallest_product = 1e-30;
// 2 ln 10 to five decimals: the printed chi-squares depend on this value.
constexpr double chi_square_factor = 4.60517;

// log10(α L + q) for a family whose likelihood ratio L = 10^lod lies beyond
// the double range: 10^-lod then underflows harmlessly.
double log10_factor(double alpha, double q, double likelihood, double lod)
{
    if (std::isinf(likelihood))
        return lod + std::log10(alpha + q * std::pow(10.0, -lod));
    return std::log10(alpha * likelihood + q);
}

// The lod of H2 at (α, θ_j): log10 of the product over the families of
// (α L + q), or -99 when that product is below 1e-30. The product is formed
// as it stands while it stays within the double range and summed as
// logarithms only when it would overflow, so that ordinary tests keep
// their exact decimals.
double h2_lod_at(const test_data& data, int j, double alpha, double q, bool& candidate)
{
    double product = 1.0;
    for (int f = 0; f < data.family_count; ++f)
        product *= alpha * data.likelihood[f][j] + q;
    if (!std::isinf(product)) {
        candidate = !(product < smallest_product);
        return candidate ? std::log10(product) : no_lod;
    }
    double lod = 0.0;
    for (int f = 0; f < data.family_count; ++f)
        lod += log10_factor(alpha, q, data.likelihood[f][j], data.lod[f][j]);
    candidate = !(lod < std::log10(smallest_product));
    return candidate ? lod : no_lod;
}

// t / (t + (1 - α̂)) with t = α̂ L; for L beyond the double range, the same
// ratio in the form 1 / (1 + (1 - α̂) / (α̂ 10^lod)).
double posterior_of(double alpha, double likelihood, double lod)
{
    if (std::isinf(likelihood) && alpha > 0.0)
        return 1.0 / (1.0 + (1.0 - alpha) / alpha * std::pow(10.0, -lod));
    const double t = alpha * likelihood;
    return t / (t + (1.0 - alpha));
}

void find_h1(test_data& data, analysis_result& result)
{
    const int n = data.lod_count;
    result.h1_lod = 0.0;
    result.h1_index = n;
    for (int i = 0; i < n; ++i) {
        if (data.excluded[i])
            data.lod_sum[i] = no_lod;
        else if (data.lod_sum[i] > result.h1_lod) {
            result.h1_lod = data.lod_sum[i];
            result.h1_index = i;
        }
    }
    result.c_link = chi_square_factor * result.h1_lod;
    result.p_link = linkage_p_value(result.c_link);
}

// The α = 1 row is the lod sums; then the α grid downwards, by repeated
// subtraction so that α carries the rounding of the subtractions. Each row
// ends with the 0 of θ = 0.5.
lod_surface find_surface(const test_data& data, double alpha_step)
{
    const int n = data.lod_count;
    lod_surface surface;
    surface.alpha.push_back(1.0);
    surface.lod.push_back(data.lod_sum);
    std::vector<bool>& sums_count = surface.candidate.emplace_back(n);
    for (int i = 0; i < n; ++i)
        sums_count[i] = !data.excluded[i];
    const double alpha_end = alpha_step / 5;
    double alpha = 1.0;
    while ((alpha -= alpha_step) > alpha_end) {
        const double q = 1.0 - alpha;
        surface.alpha.push_back(alpha);
        std::vector<double>& row = surface.lod.emplace_back(n + 1, 0.0);
        std::vector<bool>& candidate = surface.candidate.emplace_back(n);
        for (int j = 0; j < n; ++j) {
            bool counts = false;
            row[j] = h2_lod_at(data, j, alpha, q, counts);
            candidate[j] = counts;
        }
    }
    return surface;
}

// Row by row and θ by θ in the order entered, so that ties keep the first.
void find_h2(const lod_surface& surface, int n, analysis_result& result)
{
    result.h2_lod = result.h1_lod;
    result.h2_alpha = 1.0;
    result.h2_index = result.h1_index;
    for (std::size_t r = 1; r < surface.alpha.size(); ++r) {
        for (int j = 0; j < n; ++j) {
            if (surface.candidate[r][j] && surface.lod[r][j] > result.h2_lod) {
                result.h2_lod = surface.lod[r][j];
                result.h2_alpha = surface.alpha[r];
                result.h2_index = j;
            }
        }
    }
}

void write_lod_table(const test_data& data, const lod_surface& surface, std::FILE* output)
{
    const int n = data.lod_count;
    std::fputs("\n Lod table\n\n Alpha\n", output);
    for (std::size_t r = 0; r < surface.alpha.size(); ++r)
        print_lod_row(output, surface.alpha[r], surface.lod[r].data(), n + 1);
    const std::vector<double> zeros(n + 1, 0.0);
    print_lod_row(output, 0.0, zeros.data(), n + 1);
    std::fputs("\n        ", output);
    for (int j = 0; j <= n; ++j)
        std::fprintf(output, "%10.4lf", data.theta[j]);
    std::fputs("\n                                        Theta\n", output);
}

void find_chi_squares(const test_data& data, analysis_result& result)
{
    if (result.h2_index == data.lod_count) {
        result.h2_alpha = 0.0;
        result.c_het = 0.0;
        result.c_tot = 0.0;
    } else {
        result.c_het = chi_square_factor * (result.h2_lod - result.h1_lod);
        result.c_tot = chi_square_factor * result.h2_lod;
    }
    result.p_het = linkage_p_value(result.c_het);
    result.p_tot = 0.5 * std::exp(-0.5 * result.c_tot);
}

void find_posteriors(const test_data& data, analysis_result& result)
{
    const int j = result.h2_index;
    result.posterior.resize(data.family_count);
    for (int f = 0; f < data.family_count; ++f) {
        if (j == data.lod_count)
            result.posterior[f] = posterior_of(result.h2_alpha, 1.0, 0.0);
        else
            result.posterior[f] = posterior_of(result.h2_alpha, data.likelihood[f][j], data.lod[f][j]);
    }
}

// Whether the families' words are their numbers 1, 2, ... in order, or
// there are none: the dialogue's table then says all.
bool numbered_families(const test_data& data)
{
    for (std::size_t f = 0; f < data.names.size(); ++f)
        if (data.names[f] != std::to_string(f + 1))
            return false;
    return true;
}

// Each family's posterior probability, by its number or by its word.
void write_posteriors(const test_data& data, const analysis_result& result, std::FILE* output)
{
    if (numbered_families(data)) {
        std::fputs("\n\n Family nr.  Posterior prob. of linkage\n", output);
        for (int f = 0; f < data.family_count; ++f)
            std::fprintf(output, " %8d%22.4lf\n", f + 1, result.posterior[f]);
        return;
    }
    int width = 8;
    for (const std::string& name : data.names)
        width = std::max(width, static_cast<int>(name.size()));
    std::fprintf(output, "\n\n %-*s  Posterior prob. of linkage\n", width, "Family");
    for (int f = 0; f < data.family_count; ++f)
        std::fprintf(output, " %-*s%28.4lf\n", width, data.names[static_cast<std::size_t>(f)].c_str(),
                     result.posterior[f]);
}

void write_report(const test_data& data, const analysis_result& result, std::FILE* output)
{
    std::fputs("\n Hypotheses  Max. lod  Alpha  Theta\n", output);
    std::fprintf(output, " H2%18.3lf%7.2lf%7.2lf\n", result.h2_lod, result.h2_alpha, data.theta[result.h2_index]);
    std::fprintf(output, " H1%18.3lf    (1)%7.2lf\n H0              (0)     (0)   (0.5)", result.h1_lod,
                 data.theta[result.h1_index]);
    std::fputs(
        "\n Components of chi-square\n\n Source                  "
        "d.f.   chi-square  p-value\n",
        output);
    std::fprintf(output, " H2 vs. H1  Heterogeneity  1%13.3lf%9.4lf\n", result.c_het, result.p_het);
    std::fprintf(output, " H1 vs. H0  Linkage        1%13.3lf%9.4lf\n", result.c_link, result.p_link);
    std::fprintf(output, " H2 vs. H0  Total          2%13.3lf%9.4lf\n", result.c_tot, result.p_tot);
    write_posteriors(data, result, output);
}

} // namespace

analysis_result analyse_test(test_data& data, std::FILE* output, double alpha_step)
{
    analysis_result result;
    find_h1(data, result);
    result.surface = find_surface(data, alpha_step);
    find_h2(result.surface, data.lod_count, result);
    if (output != nullptr && data.want_tables)
        write_lod_table(data, result.surface, output);
    find_chi_squares(data, result);
    find_posteriors(data, result);
    if (output != nullptr)
        write_report(data, result, output);
    return result;
}

void print_lod_row(std::FILE* output, double alpha, const double* values, int count)
{
    std::fprintf(output, " %5.2lf  ", alpha);
    for (int i = 0; i < count; ++i) {
        std::fprintf(output, "%10.4lf", values[i]);
        if (i == 9)
            std::fputs("\n        ", output);
    }
    std::fputs("\n", output);
}

double linkage_p_value(double c)
{
    if (!(c > 0.0))
        return 0.5;
    const double z = std::sqrt(c);
    const double t = 1.0 / (1.0 + 0.33267 * z);
    const double d = 0.39894228 * std::exp(-0.5 * c);
    return (t * d) * (0.4361836 + t * (0.937298 * t - 0.1201676));
}
