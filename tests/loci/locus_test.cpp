/*
 * Checks the locus record itself: its empty state, its table capacities, the two ways to copy it,
 * its small lookups and the order that compare_loci gives. A locus has tables with a capacity and
 * separate counts of the rows in use, and most tests turn on the difference between the two.
 * shrink_copy sizes the target to the rows the source uses, while assignment only ever enlarges
 * it. The comparison tests build loci without tables, from type, chromosome, name and description.
 */
#include "loci/locus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Goes over the whole capacity, not just the rows in use, so values left behind beyond the counts
// are found too.
bool all_zero(const locus& l)
{
    for (const auto& row : l.penetrances())
        if (row != locus::penetrance_row{})
            return false;
    for (const auto& row : l.male_penetrances())
        if (row != locus::male_penetrance_row{})
            return false;
    for (const allele& a : l.alleles())
        if (!(a == allele{}))
            return false;
    return true;
}

// A locus with every field away from its reset value.
locus filled(int16_t alleles, int16_t classes)
{
    locus l(alleles, classes);
    l.type = affection;
    l.condense = 1;
    l.means = {1, 2, 3};
    l.variance = 4;
    l.het_multiplier = 5;
    l.class_count = classes;
    l.male_class_count = classes;
    l.locus_name = "AB12";
    l.description = "C7q31 filled";
    l.chromosome = 7;
    l.allele_count = alleles;
    for (int16_t i = 0; i < alleles; ++i) {
        allele& a = l.alleles()[i];
        a.frequency = 0.1 * (i + 1);
        // One distinct character per allele, counted up from '1'; past the ninth these are no
        // longer digits.
        a.name = std::string(1, static_cast<char>('1' + i));
        a.code = "01";
        a.comment = "note " + a.name;
    }
    for (int16_t i = 0; i < classes; ++i) {
        l.penetrances()[i] = {0.1 * i, 0.5, 0.9};
        l.male_penetrances()[i] = {0.2, 0.8 * i};
    }
    return l;
}

// Compares the rows in use and leaves the capacities out, since copies may differ there. The
// counts are asserted first because the loops index both loci by them.
void expect_same_content(const locus& a, const locus& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.condense, b.condense);
    EXPECT_EQ(a.means, b.means);
    EXPECT_EQ(a.variance, b.variance);
    EXPECT_EQ(a.het_multiplier, b.het_multiplier);
    EXPECT_EQ(a.locus_name, b.locus_name);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.chromosome, b.chromosome);
    ASSERT_EQ(a.allele_count, b.allele_count);
    ASSERT_EQ(a.class_count, b.class_count);
    EXPECT_EQ(a.male_class_count, b.male_class_count);
    for (int16_t i = 0; i < a.allele_count; ++i)
        EXPECT_EQ(a.alleles()[i], b.alleles()[i]) << "allele " << i;
    for (int16_t i = 0; i < a.class_count; ++i) {
        EXPECT_EQ(a.penetrances()[i], b.penetrances()[i]) << "class " << i;
        EXPECT_EQ(a.male_penetrances()[i], b.male_penetrances()[i]) << "class " << i;
    }
}

TEST(Locus, FreshAndResetRecordsAreEmptyWithTheirCapacities)
{
    locus fresh(20, 20);
    EXPECT_EQ(fresh.type, numbered_alleles);
    EXPECT_EQ(fresh.het_multiplier, 1.0);
    EXPECT_EQ(fresh.allele_count, 0);
    EXPECT_EQ(fresh.class_count, 0);
    EXPECT_EQ(fresh.allele_capacity(), 20);
    EXPECT_EQ(fresh.class_capacity(), 20);
    EXPECT_EQ(fresh.male_penetrances().size(), 20u);
    EXPECT_TRUE(all_zero(fresh));

    locus l = filled(3, 2);
    // reset empties the rows and sets the counts to 0 but keeps room for 3 alleles and 2 classes,
    // so the record can be filled again.
    l.reset();
    EXPECT_EQ(l.allele_capacity(), 3);
    EXPECT_EQ(l.class_capacity(), 2);
    EXPECT_TRUE(all_zero(l));
    expect_same_content(l, locus(3, 2));

    // A default locus has no room at all; a function that does not size the tables itself cannot
    // fill it.
    locus none;
    EXPECT_EQ(none.allele_capacity(), 0);
    EXPECT_EQ(none.class_capacity(), 0);
}

TEST(Locus, WorkLocusHoldsTwentyAllelesAndTwentyClasses)
{
    // work_locus is shared by the whole program. Code that fills it may rely on this room.
    EXPECT_EQ(work_locus.allele_capacity(), 20);
    EXPECT_EQ(work_locus.class_capacity(), 20);
}

TEST(Locus, ShrinkCopySizesTablesToTheCounts)
{
    locus big = filled(20, 20);
    // The tables stay at 20 rows while the counts drop to 3 and 2, so a copy that went by capacity
    // would show.
    big.allele_count = 3;
    big.class_count = big.male_class_count = 2;
    // Starts with too many allele rows and too few class rows, to have one table shrink and the
    // other grow.
    locus target(10, 1);
    target.shrink_copy(big);
    EXPECT_EQ(target.allele_capacity(), 3);
    EXPECT_EQ(target.class_capacity(), 2);
    expect_same_content(target, big);

    locus empty(20, 20);
    // The source has room for 20 but uses none, so the target must give up the rows it had.
    target.shrink_copy(empty);
    EXPECT_EQ(target.allele_capacity(), 0);
    EXPECT_EQ(target.class_capacity(), 0);
    EXPECT_TRUE(target.alleles().empty());
    EXPECT_TRUE(target.penetrances().empty());
    EXPECT_TRUE(target.male_penetrances().empty());
}

TEST(Locus, AssignmentGrowsTablesButNeverShrinksThem)
{
    // Too small on both sides: the assignment has to enlarge 1 to 4 alleles and 0 to 3 classes.
    locus target(1, 0);
    locus source = filled(4, 3);
    target = source;
    EXPECT_EQ(target.allele_capacity(), 4);
    EXPECT_EQ(target.class_capacity(), 3);
    expect_same_content(target, source);

    locus roomy(20, 20);
    roomy = source;
    // The source has only 4 and 3 rows, but the larger tables are kept.
    EXPECT_EQ(roomy.allele_capacity(), 20);
    EXPECT_EQ(roomy.class_capacity(), 20);

    // A second copy from alleles without comments leaves none behind.
    locus plain(4, 0);
    plain.allele_count = 4;
    roomy = plain;
    for (int16_t i = 0; i < 4; ++i)
        EXPECT_FALSE(roomy.alleles()[i].comment.has_value()) << i;
    expect_same_content(roomy, plain);

    locus copy(source);
    expect_same_content(copy, source);
    // Assigning a locus to itself must leave its rows as they are.
    copy = copy;
    expect_same_content(copy, source);
}

TEST(Locus, CopyKeepsMaleRowsWhenTheyOutnumberTheClasses)
{
    locus source = filled(2, 3);
    // One class but still 3 male rows. The class tables take the larger of the two counts,
    // otherwise the copy would lose male rows 1 and 2.
    source.class_count = 1;
    locus target;
    target.shrink_copy(source);
    ASSERT_EQ(target.class_capacity(), 3);
    EXPECT_EQ(target.male_penetrances()[2], source.male_penetrances()[2]);
}

TEST(Locus, FindAlleleReturnsTheFirstAlleleInUseHoldingTheCharacter)
{
    locus l(20, 0);
    const char* names[] = {"1", "a2", "2b", "c"};
    l.allele_count = 4;
    for (int i = 0; i < 4; ++i)
        l.alleles()[i].name = names[i];
    // Both "a2" and "2b" contain the character; the lower index wins, and its place within the
    // name does not matter.
    EXPECT_EQ(l.find_allele('2'), 1);
    EXPECT_EQ(l.find_allele('c'), 3);
    EXPECT_EQ(l.find_allele('z'), -1);
    // The zero character is in no name, so the end of a string must not count as a match.
    EXPECT_EQ(l.find_allele('\0'), -1);

    // Alleles past the count may hold an earlier locus's names.
    l.allele_count = 2;
    EXPECT_EQ(l.find_allele('c'), -1);
}

TEST(Locus, BinaryFactorCountIsTheFirstCodeLengthElseTheAlleleCount)
{
    locus l(3, 0);
    l.allele_count = 3;
    // Without a code in the first allele the number of alleles, here 3, stands in. Once that
    // allele has the code 10101, its length 5 is used.
    EXPECT_EQ(l.binary_factor_count(), 3);
    l.alleles()[0].code = "10101";
    EXPECT_EQ(l.binary_factor_count(), 5);
}

// Sets only the fields that the expected order depends on.
locus placed(int16_t type, int16_t chromosome, const char* name, const char* description)
{
    locus l;
    l.type = type;
    l.chromosome = chromosome;
    l.locus_name = name;
    l.description = description;
    return l;
}

// The type decides first: quantitative, affection, numbered. Then comes the chromosome, with 0 in
// front and X (-1) behind 22. Within one chromosome the order runs from pter down the p arm, where
// p21 comes before p11, and up the q arm to qter; a bare q follows. Descriptions without a usable
// place come last, by name.
TEST(CompareLoci, SortsIntoMapOrder)
{
    // The expected order, from first to last.
    std::vector<locus> order = {
        placed(quantitative, 9, "QQQ", "C9p21"),      placed(affection, 0, "AAA", ""),
        placed(affection, 0, "BBB", "Cattle"),        placed(affection, 7, "P7T", "C7pter"),
        placed(affection, 7, "P721", "C7p21 marker"), placed(affection, 7, "P711", "C7p11"),
        placed(affection, 7, "Q711", "C7q11"),        placed(affection, 7, "Q731", "C7q31"),
        placed(affection, 7, "Q7T", "C7qTER"),        placed(affection, 7, "Q7", "C7q"),
        placed(affection, 7, "Z7A", "C7cen"),         placed(affection, 7, "Z7B", "no location"),
        placed(affection, 22, "D22", "C22q13"),       placed(affection, -1, "XP", "CXp21"),
        placed(affection, -1, "XQ", "CXq28"),         placed(numbered_alleles, -1, "NX", "CXp11"),
    };
    // Compares each pair of the 16 loci in both directions and each locus with itself, which a
    // sort relies on. The results must be exactly -1, 0 and 1, not just the right sign.
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(compare_loci(order[i], order[i]), 0) << order[i].locus_name;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            EXPECT_EQ(compare_loci(order[i], order[j]), -1) << order[i].locus_name << " " << order[j].locus_name;
            EXPECT_EQ(compare_loci(order[j], order[i]), 1) << order[j].locus_name << " " << order[i].locus_name;
        }
    }

    std::vector<const locus*> shuffled;
    for (const locus& l : order)
        shuffled.push_back(&l);
    // The fixed seed starts from the same generator state in each run, so a failure can be
    // repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::sort(shuffled.begin(), shuffled.end(),
              [](const locus* a, const locus* b) { return compare_loci(*a, *b) < 0; });
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(shuffled[i]->locus_name, order[i].locus_name);
}

TEST(CompareLoci, EqualPlacesCompareByName)
{
    // C7q31 and c7Q31 are the same place because case is ignored, so the names decide and B comes
    // after A.
    EXPECT_EQ(compare_loci(placed(affection, 7, "B", "C7q31"), placed(affection, 7, "A", "c7Q31")), 1);
    EXPECT_EQ(compare_loci(placed(affection, 7, "A", "C7pter"), placed(affection, 7, "B", "C7pTER")), -1);
    EXPECT_EQ(compare_loci(placed(affection, 7, "A", "C7p2"), placed(affection, 7, "B", "C7p2")), -1);
    // C0 names no chromosome, so here too only the names are left to compare.
    EXPECT_EQ(compare_loci(placed(affection, 0, "B", "C0"), placed(affection, 0, "A", "C0")), 1);
}

} // namespace
