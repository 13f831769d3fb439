/*
 * Checks how `ped_person` and `ppd_person` are filled from a `tarvik_person`. Parent, offspring
 * and sibling numbers come from the links, so each test calls `do_pointers` before `from_tarvik`.
 */
#include "pedigree/ped_person.h"

#include <gtest/gtest.h>

#include "pedigree_test_support.h"
#include "tarvik_fixture.h"

namespace {

using namespace pedigree_test;

class FromTarvik : public scratch {};

TEST_F(FromTarvik, TakesNumbersFromTheLinks)
{
    auto p = load_fixture("half_siblings.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    ped_person c;
    c.from_tarvik(*named(*p, "7C2"));
    EXPECT_EQ(c.id, "7C2");
    EXPECT_EQ(c.pedigree_number, 7);
    // 7C2 is the fifth record, its father the first and its mother the third; numbers count from
    // 1.
    EXPECT_EQ(c.person_number, 5);
    EXPECT_EQ(c.father_number, 1);
    EXPECT_EQ(c.mother_number, 3);
    EXPECT_EQ(c.sex, 'F');
    EXPECT_EQ(c.parents, named(*p, "7C2")->parents);
    ped_person founder;
    founder.from_tarvik(*named(*p, "7F1"));
    // A founder has no parents, which is written as 0.
    EXPECT_EQ(founder.father_number, 0);
    EXPECT_EQ(founder.mother_number, 0);
}

TEST_F(FromTarvik, ChainsSiblingsAcrossAParentsMarriages)
{
    auto p = load_fixture("half_siblings.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    struct row {
        std::string id;
        int32_t first_offspring, next_paternal, next_maternal, proband;
    };
    // F1 x W1: C1 (4), C3 (6); F1 x W2: C2 (5).
    const std::vector<row> rows = {
        {"7F1", 4, 0, 0, 0}, {"7W1", 4, 0, 0, 0}, {"7W2", 5, 0, 0, 0},
        {"7C1", 0, 6, 6, 0}, {"7C2", 0, 0, 0, 0}, {"7C3", 0, 5, 0, 1},
    };
    // The paternal chain runs through the father's first marriage and on into the second: 4, 6, 5,
    // then 0. The maternal chain stays with one mother, so 7C1 leads to 6 and 7C3 ends it.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        ppd_person q;
        q.from_tarvik(*named(*p, r.id));
        EXPECT_EQ(q.first_offspring, r.first_offspring);
        EXPECT_EQ(q.next_paternal_sibling, r.next_paternal);
        EXPECT_EQ(q.next_maternal_sibling, r.next_maternal);
        EXPECT_EQ(q.proband, r.proband);
    }
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(FromTarvik, ReportsAChildMissingFromItsParentsMarriages)
{
    auto p = load_fixture("half_siblings.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    // The copy keeps the link to its parents' marriage, but the children listed there are the
    // originals, so 7XY is not found among them.
    tarvik_person stranger = *named(*p, "7C1");
    stranger.id = "7XY";
    stranger.proband_status = "9";
    ppd_person q;
    // A value set beforehand shows that the failed match leaves `first_offspring` alone, while the
    // proband status is still converted.
    q.first_offspring = 42;
    q.from_tarvik(stranger);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(captured(), "Could not match child with father (7XY with 7F1)");
    EXPECT_EQ(q.proband, 9);
    EXPECT_EQ(q.first_offspring, 42);
}

} // namespace
