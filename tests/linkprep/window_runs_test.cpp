/*
 * Checks how a scan position becomes one linkmap evaluation and how the printed result is turned
 * back into a position. In an order, 1 is the trait and the markers count from 2, and the
 * fractions lie between neighbours in that order. point_at plans the evaluation, read_as_planned
 * compares the output with the plan, and position_of inverts the fraction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "linkprep/window_runs.h"

namespace {
// Expected values come from the same map function as the planned ones, so the fractions can be
// compared exactly.
double h(double cm)
{
    return theta_of(map_function::haldane, cm);
}
} // namespace

TEST(point_at, puts_the_trait_into_its_interval_with_a_one_point_trailer)
{
    const std::vector<double> markers{0, 10, 20};
    struct row {
        double cm;
        std::vector<int> order;
        std::vector<double> fractions;
        // The index of the fraction just before the trait. At 15 cM the order is 2 3 1 4, so it is
        // 1, the step of 5 cM from marker 3 to the trait.
        std::size_t beside;
    } rows[] = {
        {15, {2, 3, 1, 4}, {h(10), h(5), h(5)}, 1},
        {0, {2, 1, 3, 4}, {h(0), h(10), h(10)}, 0},
        // On an inner marker: at the end of the interval before it.
        {10, {2, 1, 3, 4}, {h(10), h(0), h(10)}, 0},
        {20, {2, 3, 1, 4}, {h(10), h(10), h(0)}, 1},
    };
    for (const row& r : rows) {
        const window_point p = point_at(markers, r.cm, map_function::haldane, 1.0);
        EXPECT_EQ(p.trailer.order, r.order) << r.cm;
        EXPECT_EQ(p.trailer.fractions, r.fractions) << r.cm;
        EXPECT_EQ(p.beside, r.beside) << r.cm;
        // The finishing value equals the starting fraction, so the trailer asks for a single
        // evaluation.
        EXPECT_EQ(p.trailer.finishing, r.fractions[r.beside]) << r.cm;
        EXPECT_EQ(p.trailer.evaluations, 1) << r.cm;
    }
    // Never between two markers at one place; one marker: before or after it.
    const std::vector<double> together{5, 5};
    EXPECT_EQ(point_at(together, 5, map_function::haldane, 1.0).trailer.order, (std::vector<int>{2, 3, 1}));
    const std::vector<double> one{30};
    EXPECT_EQ(point_at(one, 26, map_function::kosambi, 1.0).trailer.order, (std::vector<int>{1, 2}));
    EXPECT_EQ(point_at(one, 26, map_function::kosambi, 1.0).trailer.fractions,
              (std::vector<double>{theta_of(map_function::kosambi, 4)}));
    EXPECT_EQ(point_at(one, 34, map_function::kosambi, 1.0).trailer.order, (std::vector<int>{2, 1}));
}

TEST(reference_point, puts_the_trait_off_the_map)
{
    const std::vector<double> markers{0, 10};
    const window_point p = reference_point(markers, map_function::haldane, 1.0);
    EXPECT_EQ(p.trailer.order, (std::vector<int>{1, 2, 3}));
    // A fraction of 0.5 to the first marker means free recombination, so the trait is unlinked
    // while the markers keep their spacing.
    EXPECT_EQ(p.trailer.fractions, (std::vector<double>{0.5, h(10)}));
    EXPECT_EQ(p.trailer.finishing, 0.5);
}

TEST(position_of, turns_linkmaps_printed_fraction_back_into_centimorgans)
{
    const std::vector<double> markers{0, 10, 20};
    const window_point p = point_at(markers, 14, map_function::kosambi, 1.0);
    likelihood_point read;
    read.line = 7;
    // Thetas are printed with three decimals: the planned 0.03991 reads as 0.040 and is accepted,
    // while 0.041 is more than rounding explains.
    read.thetas = {0.099, 0.040, 0.060};
    std::string message;
    EXPECT_TRUE(read_as_planned(p, read, message)) << message;
    // Read back, 0.040 gives about 4.009 cM after the marker at 10. The tolerance covers the
    // rounding of the print.
    EXPECT_NEAR(position_of(p, read, map_function::kosambi), 14.0, 0.06);
    read.thetas[1] = 0.041;
    EXPECT_FALSE(read_as_planned(p, read, message));
    EXPECT_EQ(message,
              "outfile.dat:7: THETAS 0.099 0.041 0.060, and the run was to evaluate 0.09869 0.03991 0.05971");
    // Before a lone marker the fraction counts back from it.
    const std::vector<double> one{30};
    const window_point before = point_at(one, 26, map_function::haldane, 1.0);
    read.thetas = {h(4)};
    EXPECT_NEAR(position_of(before, read, map_function::haldane), 26.0, 1e-9);
}
