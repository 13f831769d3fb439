/*
 * Checks the two listings of a locus_table, one written to a file and one returned as lines for a
 * window. Both take a line for each locus in use, which the table's count decides.
 */
#include "loci/locus_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Reads back what list_loci wrote; the position after writing gives the size, so it is taken
// before the rewind.
std::string listing(const locus_table& table)
{
    std::FILE* f = std::tmpfile();
    table.list_loci(f);
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    std::size_t got = std::fread(text.data(), 1, text.size(), f);
    text.resize(got);
    std::fclose(f);
    return text;
}

locus_table three_loci()
{
    // Sets allele counts without allele tables, which is enough because the listings show the
    // count only.
    locus_table t;
    t.locus_count = 3;
    t.loci[0].locus_name = "D7S1";
    t.loci[0].description = "C7q31 marker";
    t.loci[0].allele_count = 12;
    t.loci[1].locus_name = "A1";
    t.loci[1].type = affection;
    t.loci[1].allele_count = 2;
    t.loci[2].locus_name = "QT";
    t.loci[2].type = quantitative;
    t.loci[2].allele_count = 2;
    t.loci[2].description = "height";
    return t;
}

TEST(LocusTable, ListsOneLinePerLocusInUse)
{
    locus_table t = three_loci();
    // The count is 2 wide and the name is set to the right in 4, so A1 follows three blanks.
    EXPECT_EQ(listing(t), "12 D7S1 C7q31 marker\n 2   A1 \n 2   QT height\n");
    t.locus_count = 1;
    EXPECT_EQ(listing(t), "12 D7S1 C7q31 marker\n");
    t.locus_count = 0;
    EXPECT_EQ(listing(t), "");
    t.locus_count = 99;
    // A count above the 20 slots is cut to 20, which keeps loops inside the table.
    EXPECT_EQ(t.in_use(), 20);
}

TEST(LocusTable, WindowLinesShowTheKindForQuantitativeAndAffectionLoci)
{
    std::vector<std::string> lines = three_loci().window_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "12 D7S1 C7q31 marker");
    // The letter of the type replaces the allele count, and the name is set to the left, unlike in
    // the file listing.
    EXPECT_EQ(lines[1], " A A1   ");
    EXPECT_EQ(lines[2], " Q QT   height");
}

} // namespace
