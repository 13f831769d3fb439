/*
 * Lays out trait positions along each chromosome and assigns them to windows of adjacent markers.
 * plan_scan builds the candidate windows and the grid for a chromosome, lets most_even_window
 * choose for each position, and then drops the windows that no position uses and renumbers the
 * rest. When runs fail, replan_smaller moves their positions to smaller windows added at the end
 * of the same plan, so indices already given out stay valid. Positions refer to windows by index
 * and windows to markers by index, so the map must stay unchanged and in cM order while a plan is
 * in use.
 */
#include "linkprep/scan_windows.h"

#include <algorithm>
#include <cmath>

namespace {

// How unevenly a window surrounds a position, smaller being more even.
struct unevenness {
    std::size_t sides = 0;
    double span = 0.0;
    std::size_t first = 0;
    bool operator<(const unevenness& o) const
    {
        if (sides != o.sides)
            return sides < o.sides;
        // Spans that differ by less than the tolerance count as equal, so rounding does not decide
        // between two windows and the earlier one wins.
        if (std::fabs(span - o.span) >= same_position_cm)
            return span < o.span;
        return first < o.first;
    }
};

bool reaches(const scan_chromosome& c, const scan_window& w, double cm)
{
    // The count must be at least 1, or this index wraps around; windows_along gives no empty
    // window.
    std::size_t low = w.first, high = w.first + w.count - 1;
    if (w.count == 1) {
        // A lone marker would reach only its own position, leaving the gaps between markers
        // unscored, so the window is stretched to its neighbours where they exist.
        low = low > 0 ? low - 1 : low;
        high = high + 1 < c.markers.size() ? high + 1 : high;
    }
    return cm >= c.markers[low].cm - same_position_cm && cm <= c.markers[high].cm + same_position_cm;
}

// A marker at the position itself counts on neither side. With markers at 0, 10, 20 and 30 and a
// position of 12, the window from 0 to 20 has two before and one after and its ends lie 12 and 8
// away, giving sides 1 and span 4; the window from 10 to 30 gives sides 1 and span 16, so the
// first is chosen.
unevenness unevenness_of(const scan_chromosome& c, const scan_window& w, double cm)
{
    std::size_t before = 0, after = 0;
    for (std::size_t m = w.first; m < w.first + w.count; ++m) {
        before += c.markers[m].cm < cm - same_position_cm ? 1 : 0;
        after += c.markers[m].cm > cm + same_position_cm ? 1 : 0;
    }
    const double left = cm - c.markers[w.first].cm;
    const double right = c.markers[w.first + w.count - 1].cm - cm;
    return {before > after ? before - after : after - before, std::fabs(left - right), w.first};
}

} // namespace

// `step` must be above 0, as the span is divided by it. Markers at 0 and 2.5 with a step of 1 give
// the grid points 0, 1 and 2; the markers themselves then add 2.5, and the two zeros merge into
// one.
std::vector<double> grid_of(const std::vector<scan_marker>& markers, double step)
{
    std::vector<double> grid;
    if (markers.empty())
        return grid;
    const double first = markers.front().cm, last = markers.back().cm;
    // Counted, not summed until past the end: far out on a long map a step
    // may not change the sum at all.
    const double steps = std::floor((last - first + same_position_cm) / step);
    for (double k = 0; k <= steps; ++k)
        grid.push_back(first + k * step);
    for (const scan_marker& m : markers)
        grid.push_back(m.cm);
    std::sort(grid.begin(), grid.end());
    std::vector<double> merged;
    for (double cm : grid) {
        if (!merged.empty() && cm - merged.back() < same_position_cm) {
            // A marker's own position wins over a grid point beside it.
            for (const scan_marker& m : markers)
                if (std::fabs(m.cm - cm) < same_position_cm)
                    merged.back() = m.cm;
            continue;
        }
        merged.push_back(cm);
    }
    return merged;
}

std::vector<scan_window> windows_along(const scan_chromosome& chromosome, std::size_t index, std::size_t size)
{
    std::vector<scan_window> windows;
    const std::size_t n = chromosome.markers.size();
    if (n == 0 || size == 0)
        return windows;
    const std::size_t count = std::min(size, n);
    for (std::size_t first = 0; first + count <= n; ++first)
        windows.push_back({index, first, count});
    return windows;
}

int most_even_window(const std::vector<scan_chromosome>& map, const std::vector<scan_window>& windows,
                     std::span<const std::size_t> candidates, std::size_t chromosome, double cm)
{
    int best = -1;
    unevenness best_score;
    for (std::size_t i : candidates) {
        const scan_window& w = windows[i];
        if (w.chromosome != chromosome || !reaches(map[chromosome], w, cm))
            continue;
        const unevenness score = unevenness_of(map[chromosome], w, cm);
        if (best < 0 || score < best_score) {
            best = static_cast<int>(i);
            best_score = score;
        }
    }
    return best;
}

scan_plan plan_scan(const std::vector<scan_chromosome>& map, std::size_t size, double step)
{
    scan_plan plan;
    for (std::size_t c = 0; c < map.size(); ++c) {
        const std::size_t from = plan.windows.size();
        for (const scan_window& w : windows_along(map[c], c, size))
            plan.windows.push_back(w);
        std::vector<std::size_t> candidates;
        for (std::size_t i = from; i < plan.windows.size(); ++i)
            candidates.push_back(i);
        for (double cm : grid_of(map[c].markers, step))
            plan.positions.push_back({c, cm, most_even_window(map, plan.windows, candidates, c, cm)});
    }
    // A window that scores no position has no run.
    std::vector<int> renumbered(plan.windows.size(), -1);
    std::vector<scan_window> used;
    for (scan_position& p : plan.positions) {
        if (p.window < 0)
            continue;
        int& to = renumbered[static_cast<std::size_t>(p.window)];
        // New numbers follow the first use by a position: if the positions use window 0 and then
        // window 2, window 2 becomes 1.
        if (to < 0) {
            to = static_cast<int>(used.size());
            used.push_back(plan.windows[static_cast<std::size_t>(p.window)]);
        }
        p.window = to;
    }
    plan.windows = std::move(used);
    return plan;
}

std::vector<std::size_t> replan_smaller(const std::vector<scan_chromosome>& map, scan_plan& plan,
                                        std::span<const std::size_t> failed)
{
    auto failed_window = [&](int w) {
        return w >= 0 && std::find(failed.begin(), failed.end(), static_cast<std::size_t>(w)) != failed.end();
    };
    std::vector<std::size_t> added;
    for (scan_position& p : plan.positions) {
        if (!failed_window(p.window))
            continue;
        // With a count of 1 the size becomes 0, windows_along gives nothing and the pick below is
        // -1.
        const std::size_t size = plan.windows[static_cast<std::size_t>(p.window)].count - 1;
        // Cleared first, so that each early way out of this iteration below leaves the position
        // unscored.
        p.window = -1;
        const std::vector<scan_window> choices = windows_along(map[p.chromosome], p.chromosome, size);
        std::vector<std::size_t> all(choices.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        const int pick = most_even_window(map, choices, all, p.chromosome, p.cm);
        if (pick < 0)
            continue;
        const scan_window& w = choices[static_cast<std::size_t>(pick)];
        // A window that failed is not tried again as it was.
        bool failed_before = false;
        for (std::size_t f : failed)
            failed_before = failed_before || plan.windows[f] == w;
        if (failed_before)
            continue;
        std::size_t at = plan.windows.size();
        for (std::size_t i : added)
            if (plan.windows[i] == w)
                at = i;
        if (at == plan.windows.size()) {
            plan.windows.push_back(w);
            added.push_back(at);
        }
        p.window = static_cast<int>(at);
    }
    return added;
}

std::string window_loci(const std::vector<scan_chromosome>& map, const scan_window& window)
{
    std::string text;
    for (std::size_t m = window.first; m < window.first + window.count; ++m)
        text += (text.empty() ? "" : " ") + map[window.chromosome].markers[m].name;
    return text;
}
