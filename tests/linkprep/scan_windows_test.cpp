#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linkprep/map_function.h"
#include "linkprep/scan_windows.h"

namespace {

scan_chromosome chromosome_at(std::vector<double> cms)
{
    scan_chromosome c{"1", {}};
    for (std::size_t i = 0; i < cms.size(); ++i)
        c.markers.push_back({"M" + std::to_string(i + 1), cms[i]});
    return c;
}

// The first marker of the window that scores each position, -1 for none.
std::vector<int> firsts(const scan_plan& plan)
{
    std::vector<int> out;
    for (const scan_position& p : plan.positions)
        out.push_back(p.window < 0 ? -1
                                   : static_cast<int>(plan.windows[static_cast<std::size_t>(p.window)].first));
    return out;
}

} // namespace

TEST(map_function, haldane_and_kosambi_and_their_inverses)
{
    struct row {
        map_function f;
        double cm, theta;
    } rows[] = {{map_function::haldane, 10.0, 0.5 * (1 - std::exp(-0.2))},
                {map_function::kosambi, 10.0, 0.5 * std::tanh(0.2)},
                {map_function::haldane, 0.0, 0.0},
                {map_function::kosambi, 150.0, 0.5 * std::tanh(3.0)}};
    for (const row& r : rows) {
        EXPECT_NEAR(theta_of(r.f, r.cm), r.theta, 1e-12) << map_function_name(r.f) << " " << r.cm;
        EXPECT_NEAR(cm_of(r.f, r.theta), r.cm, 1e-9) << map_function_name(r.f) << " " << r.cm;
    }
    EXPECT_EQ(map_function_named("kosambi"), map_function::kosambi);
    EXPECT_EQ(map_function_named("Haldane"), std::nullopt);
}

TEST(grid_of, steps_from_the_first_marker_and_holds_every_marker_once)
{
    EXPECT_EQ(grid_of(chromosome_at({0, 5, 11}).markers, 2.0), (std::vector<double>{0, 2, 4, 5, 6, 8, 10, 11}));
    EXPECT_EQ(grid_of(chromosome_at({3, 7}).markers, 2.0), (std::vector<double>{3, 5, 7}));
    // Markers at one place give one position; a single marker is its own grid.
    EXPECT_EQ(grid_of(chromosome_at({1, 1, 2}).markers, 5.0), (std::vector<double>{1, 2}));
    EXPECT_EQ(grid_of(chromosome_at({4}).markers, 2.0), (std::vector<double>{4}));
}

TEST(plan_scan, scores_each_position_in_the_window_that_surrounds_it_most_evenly)
{
    // Windows of three at 0 10 20 30 40: a marker is scored in the window
    // centred on it; between markers, the middle of the span decides.
    const std::vector<scan_chromosome> even{chromosome_at({0, 10, 20, 30, 40})};
    scan_plan plan = plan_scan(even, 3, 5.0);
    ASSERT_EQ(plan.windows.size(), 3u);
    EXPECT_EQ(firsts(plan), (std::vector<int>{0, 0, 0, 0, 1, 1, 2, 2, 2}));

    // Two close pairs: the position 12 is nearer the middle of 2..22.
    const std::vector<scan_chromosome> pairs{chromosome_at({0, 2, 20, 22})};
    plan = plan_scan(pairs, 3, 12.0);
    EXPECT_EQ(firsts(plan), (std::vector<int>{0, 0, 1, 1, 1}));

    // Windows of one marker reach to the markers beside them: the nearer wins.
    const std::vector<scan_chromosome> three{chromosome_at({0, 10, 20})};
    plan = plan_scan(three, 1, 4.0);
    EXPECT_EQ(firsts(plan), (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));

    // Fewer markers than the window: one window of them all; two chromosomes.
    const std::vector<scan_chromosome> two{chromosome_at({0, 4}), chromosome_at({7})};
    plan = plan_scan(two, 3, 2.0);
    ASSERT_EQ(plan.windows.size(), 2u);
    EXPECT_EQ(plan.windows[0], (scan_window{0, 0, 2}));
    EXPECT_EQ(plan.windows[1], (scan_window{1, 0, 1}));
    ASSERT_EQ(plan.positions.size(), 4u);
    EXPECT_EQ(plan.positions[3].chromosome, 1u);
    EXPECT_EQ(plan.positions[3].window, 1);
}

TEST(replan_smaller, gives_the_positions_of_a_failed_window_smaller_windows)
{
    const std::vector<scan_chromosome> map{chromosome_at({0, 10, 20, 30, 40})};
    scan_plan plan = plan_scan(map, 3, 5.0);
    const std::vector<int> before = firsts(plan);
    const std::size_t failed[] = {1};
    const std::vector<std::size_t> added = replan_smaller(map, plan, failed);
    // 20 and 25 were window 1's (10..30): now 10..20 (a tie goes to the
    // first) and 20..30.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(plan.windows[added[0]], (scan_window{0, 1, 2}));
    EXPECT_EQ(plan.windows[added[1]], (scan_window{0, 2, 2}));
    EXPECT_EQ(plan.positions[4].window, static_cast<int>(added[0]));
    EXPECT_EQ(plan.positions[5].window, static_cast<int>(added[1]));
    for (std::size_t p : {0u, 1u, 2u, 3u, 6u, 7u, 8u})
        EXPECT_EQ(firsts(plan)[p], before[p]) << p;

    // Down to one marker, then no smaller window is left.
    const std::size_t again[] = {added[1]};
    const std::vector<std::size_t> ones = replan_smaller(map, plan, again);
    ASSERT_EQ(ones.size(), 1u);
    EXPECT_EQ(plan.windows[ones[0]], (scan_window{0, 2, 1}));
    EXPECT_EQ(plan.positions[5].window, static_cast<int>(ones[0]));
    const std::size_t last[] = {ones[0]};
    EXPECT_TRUE(replan_smaller(map, plan, last).empty());
    EXPECT_EQ(plan.positions[5].window, -1);
    EXPECT_EQ(plan.positions[4].window, static_cast<int>(added[0]));
}

TEST(grid_of, ends_on_a_map_far_out_where_a_step_adds_nothing)
{
    scan_chromosome far{"1", {{"A", 1e17}, {"B", 1e17}}};
    EXPECT_EQ(grid_of(far.markers, 2.0), (std::vector<double>{1e17}));
}
