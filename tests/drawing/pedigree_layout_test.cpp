/*
 * Checks where lay_out puts the persons and lines of a family, on hand-written families and on
 * three hundred random ones. A test builds a drawn_family, lays it out and hands both to
 * expect_sound, which holds the rules common to every accepted layout; then it checks what its own
 * shape must show. Persons are known by position in f.persons, and l.x, l.y and l.generation run
 * parallel to it, so index 6 in a test means the seventh person, whatever the label. Refused
 * families and the width of text are checked without expect_sound.
 */
#include "drawing/pedigree_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

// A family built from (label, sex, father, mother) rows; parents by label.
struct row {
    const char* label;
    char sex;
    // Null for a founder; the index then becomes -1, as it does for a label that no row has.
    const char* father;
    const char* mother;
};

drawn_family family_of(std::initializer_list<row> rows)
{
    drawn_family f;
    f.word = "F";
    // All persons go in before any parent is looked up, so a row may name a parent who stands
    // further down, as the refused family does in which 1 has father 2.
    for (const row& r : rows)
        f.persons.push_back({.label = r.label, .sex = r.sex});
    auto index = [&](const char* label) {
        for (std::size_t i = 0; i < f.persons.size(); ++i)
            if (f.persons[i].label == label)
                return static_cast<int>(i);
        return -1;
    };
    std::size_t i = 0;
    for (const row& r : rows) {
        f.persons[i].father = r.father ? index(r.father) : -1;
        f.persons[i].mother = r.mother ? index(r.mother) : -1;
        ++i;
    }
    return f;
}

const placed_marriage& marriage_of(const family_layout& l, int father, int mother)
{
    // The pair is matched in order, father then mother: when the husband is person 1 and the wife
    // person 0, only (1, 0) finds them. The reference points into the layout, which must outlive
    // it.
    for (const placed_marriage& m : l.marriages)
        if (m.father == father && m.mother == mother)
            return m;
    throw std::runtime_error("no such marriage");
}

// What every layout must hold: symbols apart, children below both parents
// and under a bar that reaches their parents' line, spouses' lines ending
// at the spouses.
void expect_sound(const drawn_family& f, const family_layout& l, bool siblings_in_file_order = true)
{
    // Ends the check before any coordinate of a refused layout is read.
    ASSERT_TRUE(l.ok) << l.failure;
    const double side = l.measures.symbol;
    // x and y are centres, so two symbols are apart when either distance reaches a full side. With
    // a side of 20, centres 15 apart in the same row overlap, while 20 apart only touch and pass.
    for (std::size_t a = 0; a < f.persons.size(); ++a)
        for (std::size_t b = a + 1; b < f.persons.size(); ++b)
            EXPECT_FALSE(std::abs(l.x[a] - l.x[b]) < side && std::abs(l.y[a] - l.y[b]) < side)
                << f.persons[a].label << " and " << f.persons[b].label << " overlap";
    for (const placed_sibship& s : l.sibships) {
        const placed_marriage& m = l.marriages[s.marriage];
        // The children's line drops from the hang point on the marriage line, so the bar must span
        // hang_x or the two would not meet. y grows downwards: a smaller y is higher on the page.
        EXPECT_LE(s.bar_from, m.hang_x);
        EXPECT_GE(s.bar_to, m.hang_x);
        EXPECT_LT(m.hang_y, s.bar_y);
        for (std::size_t k = 1; siblings_in_file_order && k < s.children.size(); ++k)
            EXPECT_LT(l.x[static_cast<std::size_t>(s.children[k - 1])],
                      l.x[static_cast<std::size_t>(s.children[k])])
                << "siblings in file order";
        for (int c : s.children) {
            const auto i = static_cast<std::size_t>(c);
            EXPECT_GT(l.y[i], l.y[static_cast<std::size_t>(m.father)]);
            EXPECT_GT(l.y[i], l.y[static_cast<std::size_t>(m.mother)]);
            // Half a side above the centre is the top edge of the child's symbol; the bar must
            // clear it.
            EXPECT_LT(s.bar_y, l.y[i] - side / 2);
            EXPECT_TRUE(s.bar_from <= l.x[i] && l.x[i] <= s.bar_to);
        }
    }
    for (const placed_marriage& m : l.marriages) {
        // The points are a flat list of x, y, x, y, so the first two and last two numbers are the
        // ends of the line, and a size of 4 means one straight stretch.
        const std::size_t n = m.points.size();
        for (auto [px, py] : {std::pair{m.points[0], m.points[1]}, std::pair{m.points[n - 2], m.points[n - 1]}}) {
            double nearest = 1e9;
            for (int s : {m.father, m.mother})
                nearest = std::min(nearest, std::hypot(px - l.x[static_cast<std::size_t>(s)],
                                                       py - l.y[static_cast<std::size_t>(s)]));
            // Each end is measured against the nearer spouse, so the line may run in either
            // direction. Half a side from the centre is the symbol's edge; the 0.01 allows for
            // rounding.
            EXPECT_LE(nearest, side / 2 + 0.01);
        }
    }
}

TEST(PedigreeLayout, ATrioHasTheChildCentredUnderTheMarriageLine)
{
    const drawn_family f =
        family_of({{"1", 'M', nullptr, nullptr}, {"2", 'F', nullptr, nullptr}, {"3", 'X', "1", "2"}});
    const family_layout l = lay_out(f);
    expect_sound(f, l);
    EXPECT_EQ(l.y[0], l.y[1]);
    EXPECT_LT(l.x[0], l.x[1]) << "the husband on the left";
    const placed_marriage& m = marriage_of(l, 0, 1);
    EXPECT_EQ(m.points.size(), 4u) << "a straight line between neighbours";
    // The child may be off by up to half a unit, but the hang point must be the exact middle
    // between the parents.
    EXPECT_NEAR(l.x[2], m.hang_x, 0.5);
    EXPECT_NEAR(m.hang_x, (l.x[0] + l.x[1]) / 2, 1e-9);
    EXPECT_EQ(l.generation, (std::vector<int>{0, 0, 1}));
}

TEST(PedigreeLayout, SiblingsStandInFileOrderAndSpousesMarriedInStandOutside)
{
    // 6 marries the eldest, 3, and 7 the youngest, 5. Neither has parents here, so they can stand
    // at the ends without parting the siblings; the row expected from the left is 6, 3, 4, 5, 7.
    const drawn_family f = family_of({{"1", 'M', nullptr, nullptr},
                                      {"2", 'F', nullptr, nullptr},
                                      {"3", 'F', "1", "2"},
                                      {"4", 'M', "1", "2"},
                                      {"5", 'F', "1", "2"},
                                      {"6", 'M', nullptr, nullptr},
                                      {"7", 'F', nullptr, nullptr},
                                      {"8", 'M', "6", "3"},
                                      {"9", 'F', "5", "7"}});
    const family_layout l = lay_out(f);
    expect_sound(f, l);
    EXPECT_LT(l.x[2], l.x[3]);
    EXPECT_LT(l.x[3], l.x[4]);
    EXPECT_LT(l.x[5], l.x[2]) << "the eldest's husband to her left";
    EXPECT_GT(l.x[6], l.x[4]) << "the youngest's wife to his right";
    // A founder has no parents to set his row, so he must take that of his wife.
    EXPECT_EQ(l.y[5], l.y[2]);
}

TEST(PedigreeLayout, APersonOfTwoMarriagesStandsBetweenTheSpousesAndTheHalfSibshipsDoNotMix)
{
    const drawn_family f = family_of({{"W1", 'F', nullptr, nullptr},
                                      {"H", 'M', nullptr, nullptr},
                                      {"W2", 'F', nullptr, nullptr},
                                      {"a", 'F', "H", "W1"},
                                      {"b", 'M', "H", "W1"},
                                      {"c", 'M', "H", "W2"},
                                      {"d", 'F', "H", "W2"}});
    const family_layout l = lay_out(f);
    expect_sound(f, l);
    const double w1 = l.x[0], h = l.x[1], w2 = l.x[2];
    // Either wife may come out on the left; what matters is that the husband is between them, so
    // that both marriage lines stay straight.
    EXPECT_TRUE((w1 < h && h < w2) || (w2 < h && h < w1));
    EXPECT_EQ(marriage_of(l, 1, 0).points.size(), 4u);
    EXPECT_EQ(marriage_of(l, 1, 2).points.size(), 4u);
    // The children must follow their mothers: with W1 on the left, a and b each stand left of both
    // c and d, and with W2 on the left it is the reverse.
    const bool first_left = w1 < w2;
    for (int i : {3, 4})
        for (int j : {5, 6})
            EXPECT_EQ(l.x[static_cast<std::size_t>(i)] < l.x[static_cast<std::size_t>(j)], first_left);
}

TEST(PedigreeLayout, SpousesWithACommonAncestorAreConsanguineous)
{
    // 7 is a child of 3 and 8 a child of 4, who are brother and sister, so 1 and 2 are ancestors
    // of both. The marriages of 1 with 2 and of 3 with 5 share nobody and must not be marked.
    const drawn_family f = family_of({{"1", 'M', nullptr, nullptr},
                                      {"2", 'F', nullptr, nullptr},
                                      {"3", 'M', "1", "2"},
                                      {"4", 'F', "1", "2"},
                                      {"5", 'F', nullptr, nullptr},
                                      {"6", 'M', nullptr, nullptr},
                                      {"7", 'M', "3", "5"},
                                      {"8", 'F', "6", "4"},
                                      {"9", 'F', "7", "8"}});
    const family_layout l = lay_out(f);
    expect_sound(f, l);
    EXPECT_TRUE(marriage_of(l, 6, 7).consanguineous);
    EXPECT_FALSE(marriage_of(l, 0, 1).consanguineous);
    EXPECT_FALSE(marriage_of(l, 2, 4).consanguineous);
    EXPECT_EQ(l.y[6], l.y[7]);
    EXPECT_EQ(marriage_of(l, 6, 7).points.size(), 4u) << "the cousins side by side, the loop drawn as a loop";
}

TEST(PedigreeLayout, CousinsMarriedAcrossKeepTheirSibshipsInFileOrder)
{
    // The eldest of the left sibship marries the eldest of the right one.
    const drawn_family f = family_of({{"1", 'M', nullptr, nullptr},
                                      {"2", 'F', nullptr, nullptr},
                                      {"3", 'M', "1", "2"},
                                      {"4", 'F', "1", "2"},
                                      {"5", 'F', nullptr, nullptr},
                                      {"6", 'F', "3", "5"},
                                      {"7", 'M', "3", "5"},
                                      {"8", 'M', "3", "5"},
                                      {"9", 'M', nullptr, nullptr},
                                      {"10", 'M', "9", "4"},
                                      {"11", 'F', "9", "4"},
                                      {"12", 'F', "10", "6"}});
    const family_layout l = lay_out(f);
    // File order is the point here: 6 must stay left of 7 and 8, and 10 left of 11, so the couple
    // 10 and 6 cannot be brought together by turning a sibship round.
    expect_sound(f, l);
    EXPECT_TRUE(marriage_of(l, 9, 5).consanguineous);
}

TEST(PedigreeLayout, AMarriageToOnesOwnChildStillHangsEveryChildBelowBothParents)
{
    // 3 is both daughter and wife of 1, so she must be below him and their child 4 below her: this
    // couple cannot share a row. The marriage counts as consanguineous although the common
    // ancestor is one of the spouses.
    const drawn_family f = family_of(
        {{"1", 'M', nullptr, nullptr}, {"2", 'F', nullptr, nullptr}, {"3", 'F', "1", "2"}, {"4", 'M', "1", "3"}});
    const family_layout l = lay_out(f);
    expect_sound(f, l);
    EXPECT_TRUE(marriage_of(l, 0, 2).consanguineous);
}

TEST(PedigreeLayout, AFamilyThatCannotBeLaidOutIsRefusedWithItsReason)
{
    // The reason is only a part of the message, so the wording around it is free. The cases are
    // two persons who are each other's father, a person who is his own father, and an empty
    // family.
    struct refused {
        drawn_family family;
        const char* reason;
    } cases[] = {
        {family_of({{"1", 'M', "2", "3"}, {"2", 'M', "1", "3"}, {"3", 'F', nullptr, nullptr}}),
         "among its own ancestors"},
        {family_of({{"1", 'M', "1", "2"}, {"2", 'F', nullptr, nullptr}}), "not two other persons"},
        {family_of({}), "no persons"},
    };
    for (const refused& c : cases) {
        const family_layout l = lay_out(c.family);
        EXPECT_FALSE(l.ok);
        EXPECT_NE(l.failure.find(c.reason), std::string::npos) << l.failure;
    }
}

TEST(PedigreeLayout, WideLabelsAndManySiblingsNeverOverlap)
{
    drawn_family f = family_of({{"1", 'M', nullptr, nullptr}, {"2", 'F', nullptr, nullptr}});
    for (int i = 0; i < 40; ++i) {
        drawn_person child{.label = "child-" + std::to_string(i),
                           .sex = i % 3 == 0 ? 'X' : 'M',
                           .father = 0,
                           .mother = 1};
        // Notes of differing length, with zero to eight letters after the marker name, make
        // neighbours need different widths.
        child.notes = {"D1S1 " + std::string(static_cast<std::size_t>(i % 9), 'A')};
        f.persons.push_back(child);
        if (i % 4 == 0) {
            f.persons.push_back({.label = "in-law-" + std::to_string(i), .sex = 'F'});
            // The child and the in-law were just added, so they are the last two: for i = 0 the
            // child is at 2, the in-law at 3 and the size is 4. The grandchild takes them as
            // father and mother.
            const int parent = static_cast<int>(f.persons.size()) - 2;
            f.persons.push_back(
                {.label = "g" + std::to_string(i), .sex = 'F', .father = parent, .mother = parent + 1});
            // The child becomes a father, so the X that every third one starts with is replaced.
            f.persons[static_cast<std::size_t>(parent)].sex = 'M';
        }
    }
    const family_layout l = lay_out(f);
    expect_sound(f, l);
    for (std::size_t a = 0; a < f.persons.size(); ++a)
        for (std::size_t b = a + 1; b < f.persons.size(); ++b)
            if (l.y[a] == l.y[b]) {
                // Persons in one row must keep the gap between their symbols too, which is
                // stricter than the overlap check in expect_sound.
                EXPECT_GE(std::abs(l.x[a] - l.x[b]), l.measures.symbol + l.measures.gap - 0.01);
            }
}

TEST(PedigreeLayout, TextWidthCountsCharactersNotBytes)
{
    // Each of the two letters takes two bytes in UTF-8, so counting bytes would give the width of
    // four characters instead of two.
    const layout_measures m;
    EXPECT_DOUBLE_EQ(text_width("\xc3\xa6\xc3\xb8", m), text_width("ab", m));
}

} // namespace

namespace {

// Families of random shape: each person after the founders is a child of
// a random earlier pair of opposite sex, or a founder married in; so every
// kind of marriage turns up, across generations, between relatives and
// with several spouses. Sibships can cross so that no order of a row keeps
// them all in file order; everything else must hold.
drawn_family random_family(unsigned seed)
{
    // The standard fixes this generator's sequence, and plain remainders are taken from it, so a
    // failing seed gives the same family everywhere.
    std::mt19937 random(seed);
    drawn_family f;
    f.word = "R";
    const int n = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < n; ++i) {
        drawn_person p{.label = std::to_string(i + 1), .sex = random() % 2 ? 'M' : 'F'};
        if (random() % 7 == 0)
            p.sex = 'X';
        // Parents come only from persons already made, so nobody can be among his own ancestors
        // and each family must be accepted. Persons of sex X go with the women and can become
        // mothers.
        std::vector<int> men, women;
        for (int k = 0; k < i; ++k)
            (f.persons[static_cast<std::size_t>(k)].sex == 'M' ? men : women).push_back(k);
        // The first three persons are founders, and the lists must be non-empty before a remainder
        // is taken by their size. Of the later persons about three in four get parents.
        if (i > 2 && !men.empty() && !women.empty() && random() % 4 != 0) {
            p.father = men[random() % men.size()];
            p.mother = women[random() % women.size()];
        }
        f.persons.push_back(p);
    }
    return f;
}

TEST(PedigreeLayout, FamiliesOfAnyShapeAreLaidOutSoundly)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const drawn_family f = random_family(seed);
        expect_sound(f, lay_out(f), false);
        // Stops at the first seed that fails, which the trace names, instead of repeating similar
        // failures for the rest.
        if (HasFailure())
            return;
    }
}

} // namespace
