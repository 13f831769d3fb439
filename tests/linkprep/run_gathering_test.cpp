/*
 * Checks that gather_runs joins the outcomes of a run's units into one result, or fails the run
 * with a text that names the batch. The helpers make up mlink's output, a plan with one run and
 * one unit per batch, and the outcomes, so no program is started. Outcomes are matched to units by
 * position, and a batch picks its families by their index in the shared list.
 */
#include "linkprep/run_gathering.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// mlink's outfile.dat for the pedigrees: the reference at 0.5, then each
// theta with the pedigree's lod (its log10 likelihood is the lod minus 10).
std::string mlink_outfile(const std::vector<int32_t>& pedigrees, const std::vector<double>& thetas,
                          const std::vector<std::vector<double>>& lods)
{
    std::string text = "LINKAGE (V5.1) WITH  2-POINT AUTOSOMAL DATA\n ORDER OF LOCI:   1  2\n";
    auto point = [&](double theta, auto lod_of) {
        char line[128];
        std::snprintf(line, sizeof line, "THETAS  %.3f\nPEDIGREE |  LN LIKE  | LOG 10 LIKE\n", theta);
        text += line;
        for (std::size_t f = 0; f < pedigrees.size(); ++f) {
            const double lod = lod_of(f);
            // The natural logarithm is the base 10 one times 2.302585: a lod of 0.5 is printed
            // with a log10 likelihood of -9.5 and about -21.87 beside it.
            std::snprintf(line, sizeof line, "   %d   %.6f   %.6f LOD=   %.6f\n", pedigrees[f],
                          (lod - 10) * 2.302585, lod - 10, lod);
            text += line;
        }
        // The totals are fixed text and not sums of the rows, so these tests pass only while the
        // lods are taken from the pedigree rows.
        text += "TOTALS     -1   -1\n-2 LN(LIKE) =  1 LOD SCORE =     0\n";
    };
    point(0.5, [](std::size_t) { return 0.0; });
    for (std::size_t t = 0; t < thetas.size(); ++t)
        point(thetas[t], [&](std::size_t f) { return lods[f][t]; });
    return text;
}

analysis_plan two_point_plan(const std::vector<family_batch>& batches)
{
    analysis_plan plan;
    planned_run run;
    run.number = 1;
    run.shown = "AFF M1";
    run.loci = {"AFF", "M1"};
    plan.runs = {run};
    plan.batches = batches;
    // Unit numbers count from 1, while the run and the batch are given as indexes from 0.
    for (std::size_t b = 0; b < batches.size(); ++b)
        plan.units.push_back({static_cast<int>(b + 1), 0, b});
    return plan;
}

const std::vector<run_family> families{{1, "A"}, {2, "B"}, {3, "C"}};
// The outer index is the family, the inner one the theta. The values are exact in binary and have
// few decimals, so printing them loses nothing and the tests can compare with ==.
const std::vector<std::vector<double>> lods{{0.5, 0.25}, {-1.0, -0.5}, {2.0, 1.125}};

unit_outcome done(const std::string& outfile)
{
    unit_outcome o;
    o.ok = true;
    o.outfile = outfile;
    return o;
}

} // namespace

TEST(gather_runs, puts_batches_back_in_family_order_as_one_run)
{
    const std::vector<unit_outcome> whole{done(mlink_outfile({1, 2, 3}, {0.0, 0.1}, lods))};
    const std::vector<run_result> one = gather_runs(two_point_plan({{0, 3, 24}}), whole, families);
    const std::vector<unit_outcome> split{done(mlink_outfile({1, 2}, {0.0, 0.1}, {lods[0], lods[1]})),
                                          done(mlink_outfile({3}, {0.0, 0.1}, {lods[2]}))};
    const std::vector<run_result> batched = gather_runs(two_point_plan({{0, 2, 16}, {2, 1, 8}}), split, families);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(batched.size(), 1u);
    ASSERT_TRUE(one[0].ok) << one[0].failure;
    ASSERT_TRUE(batched[0].ok) << batched[0].failure;
    // The reference at 0.5 opens the output but is not one of the run's points.
    EXPECT_EQ(one[0].points, (std::vector<double>{0.0, 0.1}));
    EXPECT_EQ(one[0].lods, lods);
    EXPECT_EQ(batched[0].points, one[0].points);
    EXPECT_EQ(batched[0].lods, one[0].lods);
    EXPECT_EQ(batched[0].loci, "AFF M1");
}

TEST(gather_runs, a_failed_or_missing_batch_fails_its_run_naming_the_batch)
{
    unit_outcome failed;
    // The gathered text adds names to the numbers: pedigree 3 becomes family C from the family
    // list, and locus 2 becomes M1, the second locus of the run.
    failed.program = "unknown";
    failed.pedigree = 3;
    failed.message = "ERROR: Incompatibility detected in this family for locus 2";
    const analysis_plan plan = two_point_plan({{0, 2, 16}, {2, 1, 8}});
    const std::string first = mlink_outfile({1, 2}, {0.0}, {{0.5}, {-1.0}});
    std::vector<run_result> r = gather_runs(plan, {done(first), failed}, families);
    ASSERT_FALSE(r[0].ok);
    EXPECT_EQ(r[0].failure,
              "batch 2 of 2 (families C to C): unknown: pedigree 3 (family C): ERROR: Incompatibility detected in "
              "this family for locus 2 (M1)");
    // The first batch was good, yet no lods are kept: a run is whole or failed.
    EXPECT_TRUE(r[0].lods.empty());
    // An outcome left as constructed, with no program and no message, stands for a unit that did
    // not run.
    r = gather_runs(plan, {done(first), unit_outcome{}}, families);
    EXPECT_EQ(r[0].failure, "batch 2 of 2 (families C to C): it was not executed");
    // A batch whose output lists other pedigrees than the batch's.
    r = gather_runs(plan, {done(first), done(mlink_outfile({4}, {0.0}, {{1.0}}))}, families);
    EXPECT_EQ(r[0].failure,
              "batch 2 of 2 (families C to C): mlink: outfile.dat:5: pedigree 4 where pedigree 3 "
              "should be");
}
