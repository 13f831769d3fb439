#include "hetlod/plot/run_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace {

// The HLOD at each point: the largest lod over α, 0 at α = 0, and its α.
void find_hlod(const lod_surface& surface, std::size_t n, std::vector<double>& hlod, std::vector<double>& alpha)
{
    hlod.assign(n, 0.0);
    alpha.assign(n, 0.0);
    for (std::size_t r = 0; r < surface.alpha.size(); ++r)
        for (std::size_t j = 0; j < n; ++j)
            if (surface.candidate[r][j] && surface.lod[r][j] > hlod[j]) {
                hlod[j] = surface.lod[r][j];
                alpha[j] = surface.alpha[r];
            }
}

// The rows of the surface a page shows, from α = 1 down: every row, or on
// a fine grid every k-th row, with the smallest α kept too.
std::vector<std::size_t> shown_rows(std::size_t rows)
{
    const std::size_t stride = (rows + page_alpha_rows - 1) / page_alpha_rows;
    std::vector<std::size_t> picked;
    for (std::size_t r = 0; r < rows; r += std::max<std::size_t>(stride, 1))
        picked.push_back(r);
    if (!picked.empty() && picked.back() != rows - 1)
        picked.push_back(rows - 1);
    return picked;
}

// The axis of the run's points: its label, its short name, and the lod
// panel's title.
void name_axis(const run_lods& run, run_page& page)
{
    struct axis {
        const char *label, *symbol, *title;
    };
    static const axis theta{"θ", "θ", "Lod scores against θ"};
    static const axis fraction{"fraction within the interval", "fraction", "Lod scores within the interval"};
    static const axis map{"position (cM)", "position", "Lod scores along the map"};
    const axis& chosen = moves_along_map(run) ? map : run.interval_fractions ? fraction : theta;
    page.x_label = chosen.label;
    page.x_symbol = chosen.symbol;
    page.lod_title = chosen.title;
}

} // namespace

bool moves_along_map(const run_lods& run)
{
    return !run.position.empty() && std::any_of(run.position.begin(), run.position.end(),
                                                [&](double p) { return p != run.position.front(); });
}

run_page page_of(const run_lods& run, const analysis_result& result)
{
    const lod_surface& surface = result.surface;
    const std::size_t n = run.theta.size();
    const std::vector<double>& xs = moves_along_map(run) ? run.position : run.theta;
    run_page page;
    page.title = run_title(run);
    name_axis(run, page);
    std::vector<double> hlod, hlod_alpha;
    find_hlod(surface, n, hlod, hlod_alpha);
    // The points in order along the axis; of a point entered twice, the one
    // with the larger HLOD, so that the maximum is on the page.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return xs[a] < xs[b] || (xs[a] == xs[b] && hlod[a] > hlod[b]);
    });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](std::size_t a, std::size_t b) { return xs[a] == xs[b]; }),
                order.end());

    const std::vector<std::size_t> rows = shown_rows(surface.alpha.size());
    page.alpha.push_back(0.0);
    for (std::size_t k = rows.size(); k-- > 0;)
        page.alpha.push_back(surface.alpha[rows[k]]);
    page.families.resize(run.lods.size());
    for (std::size_t j : order) {
        double total = 0.0;
        for (const std::vector<double>& family : run.lods)
            total += family[j];
        page.x.push_back(xs[j]);
        page.total.push_back(total);
        page.hlod.push_back(hlod[j]);
        page.hlod_alpha.push_back(hlod_alpha[j]);
        std::vector<double>& column = page.ln_l.emplace_back();
        column.push_back(0.0); // α = 0
        for (std::size_t k = rows.size(); k-- > 0;)
            column.push_back(surface.candidate[rows[k]][j] ? std::numbers::ln10 * surface.lod[rows[k]][j]
                                                           : std::numeric_limits<double>::quiet_NaN());
        for (std::size_t f = 0; f < run.lods.size(); ++f)
            page.families[f].push_back(run.lods[f][j]);
    }
    const std::size_t at = static_cast<std::size_t>(result.h2_index);
    page.alpha_hat = result.h2_alpha;
    page.linked = at != n;
    page.x_hat = page.linked ? xs[at] : 0.5;
    page.ln_l_max = std::numbers::ln10 * result.h2_lod;
    page.h1_lod = result.h1_lod;
    page.h2_lod = result.h2_lod;
    page.h2_alpha = result.h2_alpha;
    return page;
}
