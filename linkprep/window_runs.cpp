/*
 * Plans single-point LINKMAP runs and checks what comes back. point_at and reference_point choose
 * where the trait goes and leave the locus order and fractions to placed. After the run,
 * read_as_planned compares the printed fractions with the plan, and position_of turns the one
 * beside the trait into cM. marker_cm must hold at least one position, in ascending order.
 */
#include "linkprep/window_runs.h"

#include <cmath>
#include <cstdio>

namespace {

// Half the last printed decimal, and the trailer's own rounding.
constexpr double printed_tolerance = 0.0005 + 1e-5;

// The order and fractions with the trait after the first `before` markers,
// at fraction `left` from the marker before it and `right` to the one after.
window_point placed(std::span<const double> marker_cm, std::size_t before, double left, double right,
                    map_function f, double ratio)
{
    window_point p;
    linkmap_trailer& t = p.trailer;
    t.ratio = ratio;
    t.evaluations = 1;
    const std::size_t n = marker_cm.size();
    // With three markers and before = 1 the order becomes 2 1 3 4 and the fractions left, right
    // and that between the last two markers. The interval the trait splits gets no fraction of its
    // own.
    for (std::size_t m = 0; m <= n; ++m) {
        if (m == before) {
            t.order.push_back(1);
            if (m > 0)
                t.fractions.push_back(left);
            if (m < n)
                t.fractions.push_back(right);
        }
        if (m < n) {
            t.order.push_back(static_cast<int>(m) + 2);
            if (m + 1 < n && m + 1 != before)
                t.fractions.push_back(theta_of(f, marker_cm[m + 1] - marker_cm[m]));
        }
    }
    // The fraction to the marker before the trait or, with the trait first, to the one after it.
    p.beside = before > 0 ? before - 1 : 0;
    p.side = before > 0 ? 1 : -1;
    p.from_cm = before > 0 ? marker_cm[before - 1] : marker_cm[0];
    // One point: LINKMAP starts at the varied fraction's value and stops
    // when the next step would pass the finishing value.
    t.finishing = t.fractions[p.beside];
    return p;
}

} // namespace

window_point point_at(std::span<const double> marker_cm, double cm, map_function f, double ratio)
{
    const std::size_t n = marker_cm.size();
    for (std::size_t m = 0; m + 1 < n; ++m) {
        const double a = marker_cm[m], b = marker_cm[m + 1];
        // The first interval that fits wins: at 10 among markers at 0, 10 and 20, the trait goes
        // between the first two with a right fraction for 0 cM.
        if (b > a && cm >= a && cm <= b)
            return placed(marker_cm, m + 1, theta_of(f, cm - a), theta_of(f, b - cm), f, ratio);
    }
    if (cm < marker_cm[0])
        return placed(marker_cm, 0, 0.0, theta_of(f, marker_cm[0] - cm), f, ratio);
    return placed(marker_cm, n, theta_of(f, std::fmax(0.0, cm - marker_cm[n - 1])), 0.0, f, ratio);
}

window_point reference_point(std::span<const double> marker_cm, map_function f, double ratio)
{
    return placed(marker_cm, 0, 0.0, 0.5, f, ratio);
}

double position_of(const window_point& point, const likelihood_point& read, map_function f)
{
    // The cap keeps the distance finite, as map functions such as Haldane's grow without bound
    // towards 0.5. The index relies on the count that read_as_planned checks.
    const double theta = read.thetas[point.beside];
    return point.from_cm + point.side * cm_of(f, std::fmin(theta, 0.4999999));
}

bool read_as_planned(const window_point& point, const likelihood_point& read, std::string& message)
{
    const std::vector<double>& planned = point.trailer.fractions;
    bool same = read.thetas.size() == planned.size();
    // A planned 0.12345 accepts a printed 0.123 (0.00045 off) but not 0.124 (0.00055). Differing
    // counts end the loop before it starts, so no index runs past the end.
    for (std::size_t i = 0; same && i < planned.size(); ++i)
        same = std::fabs(read.thetas[i] - planned[i]) <= printed_tolerance;
    if (same)
        return true;
    message = "outfile.dat:" + std::to_string(read.line) + ": THETAS";
    for (double t : read.thetas) {
        char text[32];
        std::snprintf(text, sizeof text, " %.3f", t);
        message += text;
    }
    message += ", and the run was to evaluate";
    for (double t : planned) {
        char text[32];
        std::snprintf(text, sizeof text, " %.5f", t);
        message += text;
    }
    return false;
}
