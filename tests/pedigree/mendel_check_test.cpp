/*
 * Runs check_mendel on families written out as genotypes and compares the persons it blames and
 * the words it uses. A finding names one child when that child alone contradicts the parents, or
 * -1 when the children fit one by one but not together. The family builder and the table share one
 * numbering: persons count from 0 with the parents first, so the first child is 2.
 */
#include "pedigree/mendel_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A nuclear family: father (person 0), mother (1), then the children, with
// their genotypes at one locus.
mendel_family nuclear(const std::vector<genotype>& genotypes)
{
    // The parents get -1 as father and mother, which marks them as founders, and the children
    // point to persons 0 and 1. The genotypes are stored by locus first and person second; this
    // fills one locus, and a test may push more.
    mendel_family f;
    f.word = "F1";
    f.pedigree = 1;
    for (std::size_t p = 0; p < genotypes.size(); ++p)
        f.persons.push_back({"P" + std::to_string(p + 1), p < 2 ? -1 : 0, p < 2 ? -1 : 1});
    f.genotypes = {genotypes};
    return f;
}

struct mendel_case {
    const char* title;
    std::vector<genotype> genotypes;
    int alleles;
    // The persons at fault, in order; -1 for the sibship as a whole.
    std::vector<int> persons;
};

} // namespace

// An untyped parent is judged by what the children need. With a mother 1/2, the children 1/3, 2/4
// and 1/5 need 3, 4 and 5 from the father, who has only two alleles, so the sibship is at fault.
// Two untyped parents hold at most four alleles, so five among the children are too many.
TEST(check_mendel, finds_what_the_parents_cannot_give)
{
    const mendel_case cases[] = {
        {"a child of both parents", {{1, 3}, {2, 4}, {1, 2}, {3, 4}}, 4, {}},
        {"a child with an allele neither parent has", {{1, 3}, {2, 4}, {1, 5}}, 6, {2}},
        {"two children at fault, one not", {{1, 1}, {2, 2}, {1, 2}, {1, 1}, {2, 2}}, 2, {3, 4}},
        {"an untyped child is no finding", {{1, 1}, {1, 1}, {0, 0}}, 2, {}},
        {"an untyped father who can give each child and all of them", {{0, 0}, {1, 2}, {1, 3}, {2, 3}}, 4, {}},
        {"an untyped father who can give each child, not all three",
         {{0, 0}, {1, 2}, {1, 3}, {2, 4}, {1, 5}},
         6,
         {-1}},
        {"a typed mother who cannot give a child", {{0, 0}, {1, 1}, {1, 1}, {2, 2}}, 2, {3}},
        {"untyped parents and five alleles among the children", {{0, 0}, {0, 0}, {1, 2}, {3, 4}, {5, 1}}, 6, {-1}},
        {"untyped parents: two homozygous children of two alleles", {{0, 0}, {0, 0}, {1, 1}, {2, 2}}, 2, {}},
        // With two alleles the untyped father carries only 1 or 2.
        {"the locus's alleles bound an untyped parent", {{0, 0}, {1, 1}, {1, 2}, {1, 1}}, 2, {}},
        {"a half-typed child counts as untyped", {{1, 1}, {1, 1}, {2, 0}}, 2, {}},
        {"a locus that is not checked", {{1, 1}, {1, 1}, {2, 2}}, 0, {}},
    };
    for (const mendel_case& c : cases) {
        const std::vector<mendel_finding> found = check_mendel({nuclear(c.genotypes)}, {c.alleles});
        std::vector<int> persons;
        for (const mendel_finding& f : found) {
            persons.push_back(f.person);
            EXPECT_EQ(f.father, 0) << c.title;
            EXPECT_EQ(f.mother, 1) << c.title;
            // The finding lists the whole sibship, with untyped children and those not at fault
            // included.
            EXPECT_EQ(f.children.size(), c.genotypes.size() - 2) << c.title;
        }
        EXPECT_EQ(persons, c.persons) << c.title;
    }
}

TEST(check_mendel, says_what_is_wrong_and_checks_every_family_and_locus)
{
    mendel_family a = nuclear({{1, 3}, {2, 4}, {1, 5}});
    a.genotypes.push_back({{1, 1}, {1, 1}, {1, 1}});
    mendel_family b = nuclear({{0, 0}, {1, 2}, {1, 3}, {2, 4}, {1, 5}});
    // Parents 1/1 and 2/2 can only have children 1/2, so persons 2 and 4 are at fault and the
    // untyped person 3 is passed over. Findings come by family, then locus, then person.
    b.genotypes.push_back({{1, 1}, {2, 2}, {2, 2}, {0, 0}, {1, 1}});
    const std::vector<mendel_finding> found = check_mendel({a, b}, {6, 2});
    // Stops the test here if the number differs, since the lines below index up to 3.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].family, 0u);
    EXPECT_EQ(found[0].what, "genotype 1/5 cannot come from father P1 (1/3) and mother P2 (2/4)");
    EXPECT_EQ(found[1].family, 1u);
    EXPECT_EQ(found[1].locus, 0u);
    EXPECT_EQ(found[1].what,
              "the children's genotypes P3 1/3, P4 2/4, P5 1/5 cannot all come from father P1 "
              "(untyped) and mother P2 (1/2)");
    EXPECT_EQ(found[2].locus, 1u);
    EXPECT_EQ(found[2].person, 2);
    EXPECT_EQ(found[3].person, 4);
}
