/*
 * Checks how `do_pointers` turns parent identifiers into marriages and links between persons, and
 * how `unlink_all` takes them down again. Parents who are named but have no record are added at
 * the end of the pedigree; a wrong sex or a single parent stops the linking with a report. Most
 * tests load a small fixture, link it and look at marriages, children and messages, while others
 * build plain pedigrees in memory. The reporter and its messages are shared, so a test that links
 * repeatedly clears them in between.
 */
#include "pedigree/pedigree.h"

#include <gtest/gtest.h>

#include "pedigree_test_support.h"
#include "tarvik_fixture.h"

namespace {

using namespace pedigree_test;

class Linking : public scratch {};

TEST_F(Linking, ReportsAsEachFixtureRequires)
{
    // `result` and `linked` are separate because a return of 0 has two meanings: parents were
    // added and the pedigree is linked, or a fault stopped the linking.
    struct row {
        std::string fixture;
        int16_t result;
        int16_t code;
        bool linked;
        std::string messages;
        std::vector<std::string> ids;
    };
    const std::vector<row> rows = {
        {"half_siblings.txt", 1, 0, true, "", {"7F1", "7W1", "7W2", "7C1", "7C2", "7C3"}},
        {"case_insensitive.txt", 1, 0, true, "", {"abF1", "abM1", "ABc"}},
        {"added_father.txt", 0, 2, true, "Adding 12P, father of 12C\n", {"12C", "12M", "12X", "12P"}},
        {"added_parents.txt",
         0,
         2,
         true,
         "Adding 57, father of 51\nAdding 58, mother of 51\n",
         {"51", "57", "58"}},
        {"one_parent.txt", 0, 2, false, "3C has only one parent", {"3M", "3C", "3D"}},
        {"female_father.txt", 0, 1, false, "\n4C has a non-male father\n", {"4F", "4M", "4C", "4D"}},
        {"male_mother.txt", 0, 1, false, "\n4C has a male mother\n", {"4F", "4M", "4C", "4D"}},
        {"both_parents.txt", 0, 1, false, "\n4C has a male mother\n", {"4P", "4C"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fixture);
        // Each fixture must be judged by its own reports, not by those of the row before.
        reporter.clear_last_code();
        messages().clear();
        auto p = load_fixture(r.fixture);
        EXPECT_EQ(p->do_pointers(), r.result);
        EXPECT_EQ(reporter.last_code(), r.code);
        EXPECT_EQ(p->linked(), r.linked);
        EXPECT_EQ(captured(), r.messages);
        EXPECT_EQ(ids_of(*p), r.ids);
    }
}

TEST_F(Linking, HalfSiblingsGiveTheFatherTwoMarriages)
{
    auto p = load_fixture("half_siblings.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    tarvik_person* father = named(*p, "7F1");
    ASSERT_EQ(father->marriage_count(), 2);
    // Marriages are kept per couple: the father has one with each mother, and 7C3 joins 7C1 in the
    // first although 7C2 stands between them in the records.
    const marriage& first = *father->marriages()[0];
    const marriage& second = *father->marriages()[1];
    EXPECT_EQ(first.mother, named(*p, "7W1"));
    EXPECT_EQ(children_ids(first), (std::vector<std::string>{"7C1", "7C3"}));
    EXPECT_EQ(children_ids(second), (std::vector<std::string>{"7C2"}));
    // The count is 1 even though the marriage is listed by both spouses and has two children.
    EXPECT_EQ(first.ref_count, 1);
    EXPECT_EQ(named(*p, "7W1")->marriage_count(), 1);
    // The child points to the very marriage its father lists, not to an equal copy.
    EXPECT_EQ(named(*p, "7C3")->parents, &first);
    // Sequence numbers count from 1, positions in the pedigree from 0.
    for (int32_t i = 0; i < p->count(); ++i)
        EXPECT_EQ(p->tarvik_at(i)->sequence, i + 1);
}

TEST_F(Linking, CaseIsIgnoredInParentIdentifiers)
{
    auto p = load_fixture("case_insensitive.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    ASSERT_NE(named(*p, "ABc")->parents, nullptr);
    // The father is found although the case of the letters may differ, and his own identifier
    // keeps its spelling.
    EXPECT_EQ(named(*p, "ABc")->parents->father, named(*p, "abF1"));
}

TEST_F(Linking, AnAddedParentTakesTheFamilyOfTheChild)
{
    auto p = load_fixture("added_father.txt");
    p->do_pointers();
    // Three persons were read, so the added one stands at position 3 and gets sequence 4.
    tarvik_person* added = p->tarvik_at(3);
    EXPECT_EQ(added->id, "12P");
    EXPECT_EQ(added->sex, 'M');
    EXPECT_EQ(added->origin, 100);
    EXPECT_EQ(added->sequence, 4);
    // The family column is taken over with its blanks, eight characters wide; `family_word` gives
    // it without them.
    EXPECT_EQ(added->family, "  12    ");
    EXPECT_EQ(added->family_word(), "12");
    EXPECT_EQ(p->tarvik_at(0)->parents->father, added);
}

TEST_F(Linking, AFemaleFatherStillMarriesAndStopsBeforeTheNextPerson)
{
    auto p = load_fixture("female_father.txt");
    p->do_pointers();
    const tarvik_person* child = named(*p, "4C");
    // The sex is found wrong only after the marriage is made, so the child has its parents even
    // though linking fails.
    ASSERT_NE(child->parents, nullptr);
    EXPECT_EQ(child->parents->father, named(*p, "4F"));
    // 4D's parents were never looked for.
    EXPECT_EQ(named(*p, "4D")->parents, nullptr);
    EXPECT_EQ(p->count(), 4);
}

TEST_F(Linking, RelinkingGivesWhatAFreshPedigreeGives)
{
    auto p = load_fixture("female_father.txt");
    EXPECT_EQ(p->do_pointers(), 0);
    // With the father's sex put right, the same pedigree can be linked again without being
    // reloaded.
    named(*p, "4F")->sex = 'M';
    reporter.clear_last_code();
    messages().clear();
    EXPECT_EQ(p->do_pointers(), 0); // 4D's parents are added
    EXPECT_TRUE(p->linked());
    // The failed attempt had already made this marriage. A count of 1 shows that it was taken down
    // before linking afresh, not joined by a second one.
    EXPECT_EQ(named(*p, "4F")->marriage_count(), 1);
    EXPECT_EQ(named(*p, "4M")->marriage_count(), 1);
    EXPECT_EQ(named(*p, "4F")->marriages()[0]->child_count(), 1);
    EXPECT_EQ(captured(), "Adding 4Y, father of 4D\nAdding 4Z, mother of 4D\n");

    // Unlinking and linking again rebuilds the same links.
    reporter.clear_last_code();
    // Unlinking removes marriages and parent links but keeps the persons added earlier. They are
    // found by name the next time, so the call below returns 1 and adds nobody.
    p->unlink_all();
    EXPECT_FALSE(p->linked());
    EXPECT_EQ(named(*p, "4F")->marriage_count(), 0);
    EXPECT_EQ(named(*p, "4C")->parents, nullptr);
    EXPECT_EQ(p->do_pointers(), 1);
    EXPECT_EQ(named(*p, "4F")->marriages()[0]->child_count(), 1);
    EXPECT_EQ(named(*p, "4Y")->marriages()[0]->children[0], named(*p, "4D"));
    // Linked again: nothing changes.
    EXPECT_EQ(p->do_pointers(), 1);
    EXPECT_EQ(named(*p, "4F")->marriages()[0]->child_count(), 1);
}

TEST_F(Linking, BadMarriagesAreFreedOnceOnUnlinkingAndDestruction)
{
    // Run under the address and leak sanitizers, these must stay quiet.
    for (const char* name : {"female_father.txt", "male_mother.txt", "both_parents.txt"}) {
        SCOPED_TRACE(name);
        reporter.clear_last_code();
        auto p = load_fixture(name);
        p->do_pointers();
        ASSERT_GE(p->tarvik_at(0)->marriage_count(), 1);
        // A weak pointer does not keep the marriage alive, so it expires only when the last owner
        // lets go. In both_parents.txt one person is father and mother at once.
        std::weak_ptr<marriage> m = p->tarvik_at(0)->marriages()[0];
        EXPECT_FALSE(m.expired());
        p->unlink_all();
        EXPECT_TRUE(m.expired());
        // Linking once more puts marriages in place again, so that destroying the pedigree has to
        // free them too.
        p->do_pointers();
        p.reset();
    }
}

TEST_F(Linking, EmptyParentIdentifiersNameNoParent)
{
    pedigree p(4);
    auto child = std::make_unique<person>();
    child->id = "001003";
    // These identifiers are set but empty, unlike those of a founder, which are unset. Neither may
    // lead to an added parent.
    child->father_id = "";
    child->mother_id = "";
    p.add(std::move(child));
    EXPECT_EQ(p.do_pointers(), 1);
    EXPECT_EQ(p.count(), 1);
    EXPECT_EQ(captured(), "");
}

TEST_F(Linking, APlainPedigreeAddsPlainPersons)
{
    pedigree p(2);
    auto child = std::make_unique<person>();
    child->id = "c";
    child->father_id = "f";
    child->mother_id = "m";
    p.add(std::move(child));
    EXPECT_EQ(p.do_pointers(), 0);
    // The father is added before the mother, both after the child, which gives positions 1 and 2.
    ASSERT_EQ(p.count(), 3);
    EXPECT_EQ(p.at(1)->id, "f");
    EXPECT_EQ(p.at(2)->sex, 'F');
    // The null result shows that the added person is a plain `person`, as this pedigree is not a
    // `tarvik_pedigree`.
    EXPECT_EQ(dynamic_cast<tarvik_person*>(p.at(1)), nullptr);
    EXPECT_EQ(p.at(2)->origin, 100);
}

TEST_F(Linking, ManyChildrenAndMarriagesGrowWithoutLimit)
{
    pedigree p(8);
    auto add = [&](const std::string& id, char sex, const std::string& f, const std::string& m) {
        auto q = std::make_unique<person>();
        q->id = id;
        q->sex = sex;
        // An empty argument leaves the identifier unset, as for a founder.
        if (!f.empty())
            q->father_id = f;
        if (!m.empty())
            q->mother_id = m;
        p.add(std::move(q));
    };
    add("F", 'M', "", "");
    // One father, twelve wives and 25 children with each make 313 persons.
    for (int w = 0; w < 12; ++w) {
        add("W" + std::to_string(w), 'F', "", "");
        for (int c = 0; c < 25; ++c)
            add("C" + std::to_string(w) + "_" + std::to_string(c), 'F', "F", "W" + std::to_string(w));
    }
    ASSERT_EQ(p.do_pointers(), 1);
    const person* f = p.person_at(0);
    ASSERT_EQ(f->marriage_count(), 12);
    // Marriages and children keep the order of the records, so the last marriage is the one with
    // W11 and its last child is C11_24.
    EXPECT_EQ(f->marriages()[11]->child_count(), 25);
    EXPECT_EQ(f->marriages()[11]->children[24]->id, "C11_24");
}

} // namespace

namespace {

TEST(TarvikPedigree, StartsUnlinkedWithItsNameCutToNineCharacters)
{
    // Twelve characters are given and the first nine are kept.
    tarvik_pedigree p(4, "ABCDEFGHIJKL");
    EXPECT_EQ(p.pedigree_name, "ABCDEFGHI");
    EXPECT_FALSE(p.linked());
    EXPECT_EQ(p.proband, nullptr);
    EXPECT_EQ(p.loops_broken, 0);
    // Parents added while linking must be of the derived type here, which depends on what
    // `create_element` makes.
    EXPECT_NE(dynamic_cast<tarvik_person*>(p.create_element().get()), nullptr);
}

} // namespace
