/*
 * Checks how families are packed into batches and how a request becomes a plan of runs, batches
 * and units. Small builders make the families and loci, so a case needs little more than sizes and
 * counts. The packing is tested alone with limits given by the case; the plan tests keep the
 * request's default limits and look at numbering, refusals and the places of the first locus.
 * Nothing is executed: the tests look only at the plan, the refusal code and the message.
 */
#include "linkprep/analysis_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pedigree numbers and names count from 1 while sizes are indexed from 0, so sizes {8, 1200, 8}
// make the second family F2, pedigree 2, the one named in the refusal test.
std::vector<plan_family> families_of(const std::vector<std::size_t>& sizes)
{
    std::vector<plan_family> families;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        families.push_back({static_cast<int32_t>(i + 1), "F" + std::to_string(i + 1), sizes[i]});
    return families;
}

// Gives each batch as the index of its first family and its count of families. A refusal is
// reported here with its message, so callers compare only the pairs.
std::vector<std::pair<std::size_t, std::size_t>> batches_of(const std::vector<std::size_t>& sizes,
                                                            std::size_t pedigrees, std::size_t persons)
{
    std::vector<family_batch> batches;
    std::string message;
    EXPECT_TRUE(batch_families(families_of(sizes), {pedigrees, persons}, batches, message)) << message;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const family_batch& b : batches)
        out.emplace_back(b.first, b.count);
    return out;
}

// The trait AFF has 2 alleles and the n - 1 markers have 6 each, below the limit of 25 alleles; a
// case that needs more alleles changes the marker itself.
std::vector<plan_locus> loci(int n)
{
    std::vector<plan_locus> out{{"AFF", 2, false}};
    for (int i = 1; i < n; ++i)
        out.push_back({"M" + std::to_string(i), 6, false});
    return out;
}

} // namespace

TEST(batch_families, fills_each_batch_with_whole_families_up_to_both_limits)
{
    using batches = std::vector<std::pair<std::size_t, std::size_t>>;
    // 300 families of 8: 125 fill the 1,000 persons.
    EXPECT_EQ(batches_of(std::vector<std::size_t>(300, 8), 150, 1000), (batches{{0, 125}, {125, 125}, {250, 50}}));
    // Nuclear families of 4: the 150 pedigrees bind first, and 150 x 4 = 600.
    EXPECT_EQ(batches_of(std::vector<std::size_t>(160, 4), 150, 1000), (batches{{0, 150}, {150, 10}}));
    // Exactly at both limits, and one person beyond.
    EXPECT_EQ(batches_of(std::vector<std::size_t>(100, 10), 150, 1000), (batches{{0, 100}}));
    // 500 + 500 is exactly 1,000, so both fit; the family of one person has to open a second
    // batch.
    EXPECT_EQ(batches_of({500, 500, 1}, 150, 1000), (batches{{0, 2}, {2, 1}}));
    // 999 + 2 and 2 + 1000 both pass 1,000, so each family stands alone. The order is kept: the
    // families are not rearranged to fill batches better.
    EXPECT_EQ(batches_of({999, 2, 1000}, 150, 1000), (batches{{0, 1}, {1, 1}, {2, 1}}));
    // Only 24 persons in all, so here the limit of 7 pedigrees closes the first batch.
    EXPECT_EQ(batches_of({3, 3, 3, 3, 3, 3, 3, 3}, 7, 1000), (batches{{0, 7}, {7, 1}}));
    // No families is accepted and gives no batch, not one empty batch.
    EXPECT_EQ(batches_of({}, 150, 1000), batches{});
}

// Four loci give three runs, AFF with each marker in turn, and 300 families of 8 give three
// batches, so there are 3 x 3 = 9 units.
TEST(plan_analysis, numbers_the_units_run_by_run_and_batch_by_batch)
{
    plan_request request;
    request.kind = plan_request::analysis::two_point;
    analysis_plan plan;
    std::string message;
    ASSERT_EQ(plan_analysis(request, loci(4), families_of(std::vector<std::size_t>(300, 8)), plan, message),
              plan_refusal::none);
    ASSERT_EQ(plan.runs.size(), 3u);
    ASSERT_EQ(plan.batches.size(), 3u);
    ASSERT_EQ(plan.units.size(), 9u);
    // Numbers count from 1 but run and batch are indexes from 0. Batches turn fastest: index 4 = 1
    // x 3 + 1, the second batch of the second run.
    EXPECT_EQ(plan.units[4].number, 5);
    EXPECT_EQ(plan.units[4].run, 1u);
    EXPECT_EQ(plan.units[4].batch, 1u);
    EXPECT_EQ(plan.runs[2].shown, "AFF M3");
    // The kept loci are indexes into the list of loci given, so AFF and M3 are 0 and 3.
    EXPECT_EQ(plan.runs[2].keep, (std::vector<int>{0, 3}));
    EXPECT_EQ(plan.runs[2].number, 3);
}

// Each refusal stands beside a case that passes once the cause is gone: nine loci are too many in
// one run but not two by two, and 30 alleles are too many unless the locus is condensed.
TEST(plan_analysis, refuses_what_the_programs_cannot_take_before_anything_runs)
{
    struct refusal_case {
        const char* title;
        plan_request::analysis kind;
        std::vector<plan_locus> loci;
        std::vector<std::size_t> sizes;
        plan_refusal refusal;
        const char* message;
    };
    std::vector<plan_locus> many = loci(2);
    many[1].alleles = 30;
    std::vector<plan_locus> condensed = many;
    condensed[1].condensed = true;
    const refusal_case cases[] = {
        {"a family beyond the person limit",
         plan_request::analysis::two_point,
         loci(2),
         {8, 1200, 8},
         plan_refusal::family_too_large,
         "family F2 (pedigree 2) has 1200 persons, and fastlink takes at most 1000 in one run; analyse it apart "
         "with a fastlink built for more persons, and give that limit with --max-persons"},
        {"nine loci in one run",
         plan_request::analysis::all_loci,
         loci(9),
         {8},
         plan_refusal::too_many_loci,
         "a run of 9 loci (AFF M1 M2 M3 M4 M5 M6 M7 M8), and fastlink takes at most 8 loci in one run; name "
         "fewer loci, or scan them one by one with --two-point"},
        {"nine loci scanned two by two", plan_request::analysis::two_point, loci(9), {8}, plan_refusal::none, ""},
        {"a locus of 30 alleles",
         plan_request::analysis::two_point,
         many,
         {8},
         plan_refusal::too_many_alleles,
         "locus M1 has 30 alleles, and fastlink takes at most 25 at one locus; mark it CONDENSE in the locus "
         "library, so that its alleles are condensed within each family"},
        {"the same locus condensed", plan_request::analysis::two_point, condensed, {8}, plan_refusal::none, ""},
    };
    for (const refusal_case& c : cases) {
        plan_request request;
        request.kind = c.kind;
        analysis_plan plan;
        std::string message;
        // Plan and message are new for each case, so an accepted request must also leave the
        // message empty.
        EXPECT_EQ(plan_analysis(request, c.loci, families_of(c.sizes), plan, message), c.refusal) << c.title;
        EXPECT_EQ(message, c.message) << c.title;
    }
}

TEST(plan_analysis, places_locus_1_along_the_map_for_linkmap)
{
    plan_request request;
    request.kind = plan_request::analysis::linkmap;
    // One fraction is enough for three loci: it is the distance between the two markers, while AFF
    // is placed around them.
    request.map_thetas = {0.05f};
    analysis_plan plan;
    std::string message;
    ASSERT_EQ(plan_analysis(request, loci(3), families_of({8, 8}), plan, message), plan_refusal::none);
    ASSERT_EQ(plan.runs.size(), 3u);
    EXPECT_EQ(plan.runs[0].shown, "[AFF] M1 M2");
    EXPECT_EQ(plan.runs[1].shown, "M1 [AFF] M2");
    EXPECT_EQ(plan.runs[1].kind, unit_kind::linkmap);
    // The varied value follows the place of AFF: 0 when it stands between the markers, 1 in the
    // last run.
    EXPECT_EQ(plan.runs[1].varied, 0);
    EXPECT_EQ(plan.runs[2].varied, 1);
    // Both families fit in one batch, so the three places make three units.
    EXPECT_EQ(plan.units.size(), 3u);
}
