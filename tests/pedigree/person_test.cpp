/*
 * Builds small families in memory and checks who keeps a marriage alive, how assignment changes
 * its count, and where the climb to the top ancestor ends. Both parents share ownership of a
 * marriage, while the links from a marriage to its parents and from a child to its parents'
 * marriage are plain pointers. The tests often keep just a weak pointer, so that expiry shows when
 * the last person has let go.
 */
#include "pedigree/person.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The parents' sexes should be set before this call, since taking a marriage counts it according
// to the holder's sex.
std::shared_ptr<marriage> marry(person& father, person& mother)
{
    auto m = std::make_shared<marriage>();
    m->father = &father;
    m->mother = &mother;
    father.take_marriage(m);
    mother.take_marriage(m);
    return m;
}

TEST(Person, StartsEmpty)
{
    person p;
    EXPECT_FALSE(p.id.has_value());
    EXPECT_FALSE(p.name().has_value());
    EXPECT_EQ(p.sex, 'X');
    EXPECT_EQ(p.parents, nullptr);
    EXPECT_EQ(p.marriage_count(), 0);
    EXPECT_EQ(p.self(), &p);
    p.id = "";
    ASSERT_TRUE(p.name().has_value());
    EXPECT_EQ(*p.name(), "");
}

TEST(Person, AssigningAMaleCountsItsMarriagesOnceMore)
{
    person husband, wife1, wife2;
    husband.sex = 'M';
    wife1.sex = wife2.sex = 'F';
    std::weak_ptr<marriage> first = marry(husband, wife1);
    std::weak_ptr<marriage> second = marry(husband, wife2);
    // Two persons hold the marriage but the count is 1: the wife's hold does not add to it.
    EXPECT_EQ(first.lock()->ref_count, 1);
    {
        auto copy = std::make_unique<person>();
        *copy = husband;
        EXPECT_EQ(copy->marriage_count(), 2);
        EXPECT_EQ(first.lock()->ref_count, 2);
        EXPECT_EQ(second.lock()->ref_count, 2);
    }
    EXPECT_EQ(first.lock()->ref_count, 1);
    EXPECT_EQ(second.lock()->ref_count, 1);
}

TEST(Person, AssigningReleasesUnderTheOldSexAndTakesUnderTheNew)
{
    person husband, wife;
    husband.sex = 'M';
    wife.sex = 'F';
    husband.id = "H";
    wife.id = "W";
    std::weak_ptr<marriage> m = marry(husband, wife);
    person target;
    target = wife;
    EXPECT_EQ(m.lock()->ref_count, 1);
    // The target is still female when it gives up the wife's marriage, so nothing is subtracted;
    // it then takes the same marriage as a male, which raises the count from 1 to 2.
    target = husband;
    EXPECT_EQ(target.id, "H");
    EXPECT_EQ(m.lock()->ref_count, 2);
    target = person();
    EXPECT_EQ(m.lock()->ref_count, 1);
    EXPECT_EQ(target.marriage_count(), 0);
    EXPECT_FALSE(target.id.has_value());
}

TEST(Person, AMarriageLivesUntilItsLastHolderLetsGo)
{
    // A female father and a male mother would break a count of male
    // holders; the marriage must be freed once, whoever holds it.
    struct row {
        char father_sex, mother_sex;
    };
    for (row r : {row{'M', 'F'}, row{'F', 'M'}, row{'F', 'F'}, row{'M', 'M'}, row{'X', 'F'}}) {
        auto father = std::make_unique<person>();
        auto mother = std::make_unique<person>();
        father->sex = r.father_sex;
        mother->sex = r.mother_sex;
        std::weak_ptr<marriage> m = marry(*father, *mother);
        father.reset();
        EXPECT_FALSE(m.expired());
        mother->unlink();
        EXPECT_TRUE(m.expired());
    }
}

TEST(Person, APersonWhoIsBothParentsHoldsTheMarriageTwice)
{
    std::weak_ptr<marriage> m;
    {
        person both;
        both.sex = 'M';
        m = marry(both, both);
        // The same male takes the marriage once as father and once as mother, giving a count of 2
        // and two entries in his list.
        EXPECT_EQ(m.lock()->ref_count, 2);
        EXPECT_EQ(both.marriage_count(), 2);
    }
    EXPECT_TRUE(m.expired());
}

TEST(Person, TopAncestorClimbsMothersWithParentsElseFathers)
{
    person gf, gm, father, mother, mgf, mgm, child;
    gf.sex = mgf.sex = father.sex = 'M';
    gm.sex = mgm.sex = mother.sex = 'F';
    auto paternal = marry(gf, gm);
    auto parents = marry(father, mother);
    father.parents = paternal.get();
    child.parents = parents.get();
    // The mother has no parents: the climb goes through the father.
    EXPECT_EQ(child.top_ancestor(), &gf);
    auto maternal = marry(mgf, mgm);
    // Once the mother has parents her line is preferred, so the same child now ends at mgf instead
    // of gf.
    mother.parents = maternal.get();
    EXPECT_EQ(child.top_ancestor(), &mgf);
    EXPECT_EQ(gf.top_ancestor(), &gf);
}

TEST(Person, TopAncestorEndsOnAnAncestryCycle)
{
    person a, b, c, d;
    a.sex = c.sex = 'M';
    b.sex = d.sex = 'F';
    a.id = "A";
    auto ab = marry(a, b);
    auto cd = marry(c, d);
    // A is a child of C and D, C a child of A and B.
    a.parents = cd.get();
    c.parents = ab.get();
    person* in_cycle = nullptr;
    // B and D have no parents, so the climb goes from A to C and back to A. The result is then
    // null and the argument receives a person on the cycle; either of the two will do.
    EXPECT_EQ(a.top_ancestor(&in_cycle), nullptr);
    EXPECT_TRUE(in_cycle == &a || in_cycle == &c);
}

} // namespace
