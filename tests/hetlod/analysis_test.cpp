/*
 * Checks analyse_test, linkage_p_value and print_lod_row against literal figures, a stored report
 * and a second calculation in long double. The helpers form one path: make_test starts a test_data
 * with the recombination fractions and enters the families in order, then analyse runs a copy of
 * it and returns the result together with the printed text. Many checks look for exact pieces of
 * that text, so column widths and rounding count as behaviour. Checks that compare computed
 * doubles with == also depend on the order of the arithmetic.
 */
#include "hetlod/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/hetlod/memory_stream.h"

namespace {

// One family: its lods, or its counts of recombinants and non-recombinants.
struct family {
    std::vector<double> lods;
    double r = 0, s = 0;
};

family lods(std::vector<double> values)
{
    return {std::move(values), 0, 0};
}
// The empty lods vector is what tells make_test to derive the lods from r and s.
family counts(double r, double s)
{
    return {{}, r, s};
}

// start_test has to come first: lods_from_counts reads the fractions from d, and enter_family adds
// to sums that start_test clears. It also appends θ = 0.5, so a family given by lods needs one
// value for each fraction in theta and none for 0.5.
test_data make_test(const std::vector<double>& theta, const std::vector<family>& families,
                    bool want_tables = false)
{
    test_data d;
    d.want_tables = want_tables;
    start_test(d, theta);
    for (const family& f : families) {
        double values[max_lod_count];
        if (f.lods.empty())
            lods_from_counts(f.r, f.s, d, values);
        else
            std::copy(f.lods.begin(), f.lods.end(), values);
        enter_family(d, values);
    }
    return d;
}

struct analysed {
    analysis_result result;
    std::string report;
};

// The test is taken by value because analyse_test writes into it, replacing the sums of excluded
// fractions. Callers can therefore go on using their own d for a reference calculation.
analysed analyse(test_data d)
{
    output_text out;
    analysed a;
    a.result = analyse_test(d, out.stream());
    a.report = out.text();
    return a;
}

// Binary mode keeps the bytes as stored. A fixture that cannot be opened gives an empty string,
// which then fails the comparison with the report.
std::string read_fixture(const std::string& name)
{
    std::ifstream in(std::string(LINKAGE_TEST_DATA) + "/fixtures/hetlod/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Neither "inf" nor "nan" in any spelling printf gives them.
bool all_finite(const std::string& report)
{
    return !contains(report, "inf") && !contains(report, "nan");
}

// The third family has 1 recombinant in 10, which rules out θ = 0. Its lod at θ = 0.1 is 3.0103 -
// 1 + 9 log10(0.9) = 1.5985.
test_data worked_example(bool want_tables)
{
    return make_test({0.0, 0.1, 0.2}, {lods({2.0, 1.5, 0.8}), lods({-3.0, -1.0, -0.3}), counts(1, 9)},
                     want_tables);
}

TEST(AnalyseTest, WorkedExampleGivesItsFigures)
{
    const analysed a = analyse(worked_example(true));
    // At α = 1 the row holds the plain sums of lods. For θ = 0.1 that is 1.5 - 1.0 + 1.5985 =
    // 2.0985, and the excluded θ = 0 shows -99.
    EXPECT_TRUE(contains(a.report, "  1.00    -99.0000    2.0985    1.9391    0.0000\n"));
    EXPECT_TRUE(contains(a.report,
                         "\n H2             2.369   0.75   0.10\n"
                         " H1             2.098    (1)   0.10\n"));
    // A chi-square is 2 ln 10, about 4.605, times a difference of lods: 4.605 × 2.0985 = 9.664 for
    // H1 vs. H0. The first two rows add up to the third, 1.244 + 9.664 = 10.908.
    EXPECT_TRUE(contains(a.report,
                         " H2 vs. H1  Heterogeneity  1        1.244   0.1323\n"
                         " H1 vs. H0  Linkage        1        9.664   0.0009\n"
                         " H2 vs. H0  Total          2       10.908   0.0021\n"));
    // The posterior is αL / (αL + 1 - α) at the H2 maximum. For family 2, L = 10^-1 and α = 0.75
    // give 0.075 / 0.325 = 0.2308.
    EXPECT_TRUE(contains(a.report,
                         "        1                0.9896\n"
                         "        2                0.2308\n"
                         "        3                0.9917\n"));
    // The pieces above show which figure moved; this comparison holds the whole report, byte for
    // byte.
    EXPECT_EQ(a.report, read_fixture("worked_example_report.txt"));
    EXPECT_EQ(a.result.h1_index, 1);
    EXPECT_EQ(a.result.h2_index, 1);
}

TEST(AnalyseTest, WithoutTablesTheReportStartsWithTheHypotheses)
{
    const analysed with = analyse(worked_example(true));
    const analysed without = analyse(worked_example(false));
    const std::size_t start = with.report.find("\n Hypotheses");
    ASSERT_NE(start, std::string::npos);
    // The tables may only add text in front: the rest of the report has to be identical with and
    // without them.
    EXPECT_EQ(without.report, with.report.substr(start));
}

TEST(AnalyseTest, ExcludedSumsBecomeMinusNinetyNine)
{
    // analyse_test is called directly here, since the analyse helper would change the sums of its
    // own copy and leave d as it was.
    test_data d = worked_example(false);
    output_text out;
    analyse_test(d, out.stream());
    EXPECT_EQ(d.lod_sum[0], -99.0);
    EXPECT_DOUBLE_EQ(d.lod_sum[1], 1.5 + -1.0 + (3.0103 - 1.0 + 9 * std::log10(0.9)));
}

TEST(AnalyseTest, NoPositiveLodAnywhereGivesTheNullReport)
{
    // The counted family is against linkage too: 5 of 10 recombinants give about -2.22 at θ = 0.1
    // and -0.38 at θ = 0.3. The best lod is then the 0 at θ = 0.5, and H2 is reported with α = 0,
    // which makes the posteriors 0.
    const analysed a = analyse(make_test({0.1, 0.3}, {lods({-1.0, -2.0}), lods({-0.5, -0.1}), counts(5, 5)}));
    EXPECT_EQ(a.report.substr(0, a.report.find("\n\n Family nr.")),
              "\n Hypotheses  Max. lod  Alpha  Theta\n"
              " H2             0.000   0.00   0.50\n"
              " H1             0.000    (1)   0.50\n"
              " H0              (0)     (0)   (0.5)\n"
              " Components of chi-square\n"
              "\n"
              " Source                  d.f.   chi-square  p-value\n"
              " H2 vs. H1  Heterogeneity  1        0.000   0.5000\n"
              " H1 vs. H0  Linkage        1        0.000   0.5000\n"
              " H2 vs. H0  Total          2        0.000   0.5000\n");
    EXPECT_TRUE(contains(a.report,
                         "\n\n Family nr.  Posterior prob. of linkage\n"
                         "        1                0.0000\n"
                         "        2                0.0000\n"
                         "        3                0.0000\n"));
}

TEST(AnalyseTest, NoFamiliesReportAnEmptyFamilyList)
{
    // With no factors a product is 1 and its lod 0, so the table is filled with zeros and the null
    // figures follow. The report has to end right after the heading of the family list.
    const analysed a = analyse(make_test({0.1, 0.2}, {}, true));
    EXPECT_TRUE(contains(a.report, " H2             0.000   0.00   0.50\n"));
    EXPECT_TRUE(contains(a.report, " H2 vs. H0  Total          2        0.000   0.5000\n"));
    EXPECT_TRUE(a.report.ends_with(" Family nr.  Posterior prob. of linkage\n"));
    EXPECT_TRUE(contains(a.report, "  0.05      0.0000    0.0000    0.0000\n"));
}

TEST(AnalyseTest, HomogeneousFamiliesKeepTheMaximumAtAlphaOne)
{
    // Every likelihood at θ = 0.1 is above 1, so mixing in 1 - α can only lower a factor. H2 stays
    // at the H1 maximum, 3.0 + 3.0 + 2.5 = 8.5, and with α = 1 the posterior L / L is 1.
    const analysed a = analyse(make_test({0.1, 0.2}, {lods({3.0, 1.0}), lods({3.0, 1.0}), lods({2.5, 1.0})}));
    EXPECT_EQ(a.result.h2_alpha, 1.0);
    EXPECT_TRUE(contains(a.report, " H2             8.500   1.00   0.10\n"));
    EXPECT_TRUE(contains(a.report, " H2 vs. H1  Heterogeneity  1        0.000   0.5000\n"));
    EXPECT_TRUE(contains(a.report,
                         "        1                1.0000\n"
                         "        2                1.0000\n"
                         "        3                1.0000\n"));
}

TEST(AnalyseTest, AFamilyWithoutLikelihoodAtTheH2ThetaHasPosteriorZero)
{
    // The sixth family excludes θ = 0.1 for H1, but H2 finds its maximum there.
    std::vector<family> families(5, lods({3.0, -1.0}));
    // A lod of -40 is below the limit of -30, so this likelihood counts as 0 at θ = 0.1. Its
    // factor for H2 is then 1 - α, which is still positive below α = 1.
    families.push_back(lods({-40.0, 0.5}));
    const analysed a = analyse(make_test({0.1, 0.3}, families));
    // The sum at θ = 0.3 is 5 × -1.0 + 0.5 = -4.5, so H1 falls back to the lod 0 at θ = 0.5. H2
    // reaches about 13.8 at θ = 0.1, with α near 5/6.
    EXPECT_EQ(a.result.h1_index, 2); // θ = 0.5
    EXPECT_EQ(a.result.h2_index, 0);
    EXPECT_LT(a.result.h2_alpha, 1.0);
    EXPECT_EQ(a.result.posterior[5], 0.0);
    EXPECT_TRUE(contains(a.report, "        6                0.0000\n"));
}

TEST(AnalyseTest, ACellBelowTheSmallestProductShowsMinusNinetyNine)
{
    // 24 factors of q = 0.05 at α = 0.95 make 6e-32; at α = 0.90, 0.1^24.
    std::vector<family> families(24, lods({-40.0, 1.0}));
    const analysed a = analyse(make_test({0.1, 0.2}, families, true));
    EXPECT_TRUE(contains(a.report, "  0.95    -99.0000"));
    EXPECT_TRUE(contains(a.report, "  0.90    -24.0000"));
    // The maximum is the sum of 24 at θ = 0.2, so the cells at θ = 0.1 do not affect the choice.
    EXPECT_EQ(a.result.h2_index, 1);
}

TEST(LinkagePValue, FollowsTheRationalApproximation)
{
    auto shown = [](double c) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", linkage_p_value(c));
        return std::string(text);
    };
    EXPECT_EQ(shown(0.0), "0.5000");
    EXPECT_EQ(shown(1.0), "0.1586");
    // The p-value is one-sided: 2.7055 is 1.645 squared and leaves 5% in the upper normal tail,
    // half of the usual chi-square probability.
    EXPECT_EQ(shown(2.7055), "0.0500");
    EXPECT_EQ(shown(3.8415), "0.0250");
    EXPECT_EQ(linkage_p_value(0.0), 0.5);
    // Zero, negative and NaN arguments give exactly 0.5, so a rounding error below zero in a
    // chi-square cannot reach a square root.
    EXPECT_EQ(linkage_p_value(-3.0), 0.5);
    EXPECT_EQ(linkage_p_value(NAN), 0.5);
    EXPECT_EQ(linkage_p_value(1e6), 0.0);
    // Within the error of the approximation with its rounded coefficients.
    for (double c = 0.01; c < 60.0; c *= 1.1)
        EXPECT_NEAR(linkage_p_value(c), 0.5 * std::erfc(std::sqrt(c / 2.0)), 1.5e-5) << c;
}

// Rows hold ten values on their first line and the rest on one more.
TEST(PrintLodRow, WrapsOnceAfterTheTenthValue)
{
    std::vector<double> values;
    for (int i = 1; i <= 21; ++i)
        values.push_back(i);
    auto row = [&](int count) {
        output_text out;
        print_lod_row(out.stream(), 0.5, values.data(), count);
        return out.text();
    };
    // Exactly ten values still produce the second line, which then holds just the eight blanks of
    // the label column. Nine values do not.
    EXPECT_EQ(row(10),
              "  0.50      1.0000    2.0000    3.0000    4.0000    5.0000"
              "    6.0000    7.0000    8.0000    9.0000   10.0000\n        \n");
    EXPECT_EQ(row(11),
              "  0.50      1.0000    2.0000    3.0000    4.0000    5.0000"
              "    6.0000    7.0000    8.0000    9.0000   10.0000\n"
              "           11.0000\n");
    EXPECT_EQ(row(9).find('\n'), row(9).size() - 1);
    // The first line is 8 + 10 × 10 = 108 characters long. For 21 values, the 20 that can be
    // entered and θ = 0.5, the second line takes the remaining 11 without another break.
    for (int count : {12, 21}) {
        const std::string text = row(count);
        const std::size_t first = text.find('\n');
        EXPECT_EQ(first, 8u + 10 * 10) << count;
        EXPECT_EQ(text.substr(first + 1, 8), "        ") << count;
        EXPECT_EQ(text.size() - first - 1, 8u + 10 * (count - 10) + 1) << count;
        EXPECT_EQ(text.find('\n', first + 1), text.size() - 1) << count;
    }
}

TEST(AnalyseTest, TheThetaLineIsNeverWrapped)
{
    std::vector<double> theta;
    std::vector<double> lod;
    for (int i = 0; i < 20; ++i) {
        theta.push_back(0.02 * i);
        lod.push_back(0.1 * i);
    }
    const analysed a = analyse(make_test(theta, {lods(lod)}, true));
    const std::size_t at = a.report.find("\n                                        Theta\n");
    ASSERT_NE(at, std::string::npos);
    // The θ line ends at the newline that opens the heading below it, so its start is found by
    // searching backwards from there. Its length must be 8 + 21 × 10 = 218.
    const std::size_t line = a.report.rfind('\n', at - 1) + 1;
    EXPECT_EQ(at - line, 8u + 21 * 10);
    EXPECT_EQ(a.report.substr(line, 28), "            0.0000    0.0200");
    EXPECT_EQ(a.report.substr(at - 10, 10), "    0.5000");
}

// The H2 search over the grid with the products in long double, whose range
// holds what a double cannot.
struct h2_reference {
    long double lod = 0;
    double alpha = 1;
    int index = 0;
};

// The search starts from the H1 maximum, which stands for α = 1, and a later cell replaces it only
// when strictly greater. Ties therefore keep the larger α and, within one α, the smaller index.
// The range needed here exists only where long double is wider than double.
h2_reference reference_h2(const test_data& d, const analysis_result& h1)
{
    h2_reference best{h1.h1_lod, 1.0, h1.h1_index};
    // α is stepped by repeated subtraction because the tests compare it with ==, and 1 - k × 0.05
    // could round differently. The bound of 0.01 ends the loop after 0.05, whatever rounding error
    // has built up.
    double alpha = 1.0;
    while ((alpha -= 0.05) > 0.01) {
        for (int j = 0; j < d.lod_count; ++j) {
            long double product = 1;
            for (int f = 0; f < d.family_count; ++f) {
                // The same limit as in enter_family applies: a lod below -30 counts as likelihood
                // 0.
                const long double l = d.lod[f][j] < -30 ? 0.0L : std::pow(10.0L, d.lod[f][j]);
                product *= alpha * l + (1.0L - alpha);
            }
            const long double lod = std::log10(product);
            if (product >= 1e-30L && lod > best.lod)
                best = {lod, alpha, j};
        }
    }
    return best;
}

TEST(AnalyseTest, ALodBeyondTheRangeOfTenToTheLodStaysFinite)
{
    // 1,100 non-recombinants make a lod of 331 at θ = 0, and 10^331 overflows.
    const analysed alone = analyse(make_test({0.0, 0.1}, {counts(0, 1100)}, true));
    EXPECT_TRUE(all_finite(alone.report)) << alone.report;
    // The lod is 1100 × 0.30103 = 331.133. At α = 0.95 the term 1 - α is negligible, so the cell
    // is 331.133 + log10(0.95) = 331.1107.
    EXPECT_TRUE(contains(alone.report, " H2           331.133   1.00   0.00\n"));
    EXPECT_TRUE(contains(alone.report, "  0.95    331.1107"));
    EXPECT_TRUE(contains(alone.report, "        1                1.0000\n"));

    // With a family against linkage the maximum moves below α = 1.
    test_data d = make_test({0.0, 0.1}, {counts(0, 1100), lods({-10.0, -10.0})}, true);
    const analysed mixed = analyse(d);
    EXPECT_TRUE(all_finite(mixed.report)) << mixed.report;
    const h2_reference expected = reference_h2(d, mixed.result);
    EXPECT_NEAR(mixed.result.h2_lod, static_cast<double>(expected.lod), 1e-9);
    EXPECT_EQ(mixed.result.h2_alpha, expected.alpha);
    EXPECT_EQ(mixed.result.h2_index, expected.index);
    // Here 1 - α vanishes beside α × 10^331, so the quotient is exactly 1. An infinite likelihood
    // would give infinity over infinity instead, which is NaN.
    EXPECT_EQ(mixed.result.posterior[0], 1.0);
    EXPECT_NEAR(mixed.result.posterior[1],
                expected.alpha * 1e-10 / (expected.alpha * 1e-10 + (1 - expected.alpha)), 1e-20);
}

TEST(AnalyseTest, AProductBeyondTheDoubleRangeIsTakenInLogSpace)
{
    // Eleven families of lod 30 overflow the product near α = 1.
    std::vector<family> families(11, lods({30.0, 1.0}));
    families.push_back(lods({-8.0, 1.0}));
    test_data d = make_test({0.1, 0.2}, families, true);
    const analysed a = analyse(d);
    EXPECT_TRUE(all_finite(a.report)) << a.report;
    const h2_reference expected = reference_h2(d, a.result);
    EXPECT_NEAR(a.result.h2_lod, static_cast<double>(expected.lod), 1e-9);
    EXPECT_EQ(a.result.h2_alpha, expected.alpha);
    EXPECT_EQ(a.result.h2_index, 0);
    char cell[32];
    // The last family contributes 0.05 + 0.95 × 10^-8, and leaving out the small term changes the
    // lod by less than 10^-7, well below the four decimals shown.
    std::snprintf(cell, sizeof cell, "  0.95  %10.4f",
                  static_cast<double>(11 * std::log10(0.95e30L + 0.05L) + std::log10(0.05L)));
    EXPECT_TRUE(contains(a.report, cell)) << cell;
}

TEST(AnalyseTest, AProductWithinTheDoubleRangeKeepsItsPlainArithmetic)
{
    // Ten families of lod 30 stay in range: the lod is log10 of the product
    // as it is formed, to the last bit.
    std::vector<family> families(10, lods({30.0}));
    families.push_back(lods({-8.0}));
    test_data d = make_test({0.1}, families);
    const analysed a = analyse(d);
    // The product below describes the maximum only for α below 1, since at α = 1 H2 takes over the
    // H1 figure.
    ASSERT_LT(a.result.h2_alpha, 1.0);
    const double alpha = a.result.h2_alpha;
    double product = 1.0;
    // The factors are formed and multiplied in family order. Adding logarithms or regrouping the
    // terms could change the last bit and fail the == below.
    for (int f = 0; f < d.family_count; ++f)
        product *= alpha * d.likelihood[f][0] + (1.0 - alpha);
    EXPECT_EQ(a.result.h2_lod, std::log10(product));
}

} // namespace
