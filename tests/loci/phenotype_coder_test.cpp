/*
 * Checks how code_phenotype turns the raw phenotype columns of one person into the text and kind
 * written for a locus. The loci are small ones built in memory by make_locus, so no input file is
 * involved. Successful coding returns 1 and fills a coded_phenotype; refused input returns 0 and
 * leaves an error code in the reporter and a text in messages(). Both of those outlast a single
 * call, so the table of refused phenotypes clears them before it codes the next one.
 */
#include "loci/phenotype_coder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_test_support.h"

namespace {

using output_test::messages;

// Builds a locus whose allele order is the order of names, so position 0 is allele 1 in the coded
// text. The list of codes may be shorter than the names; alleles past its end keep the code the
// locus constructor gave them.
locus make_locus(int16_t type, std::vector<std::string> names, std::vector<std::string> codes = {},
                 int16_t classes = 0)
{
    locus l(static_cast<int16_t>(names.size()), classes);
    l.type = type;
    l.locus_name = "LOC";
    l.allele_count = static_cast<int16_t>(names.size());
    l.class_count = classes;
    for (std::size_t a = 0; a < names.size(); ++a) {
        l.alleles()[a].name = names[a];
        if (a < codes.size())
            l.alleles()[a].code = codes[a];
    }
    return l;
}

// Allele names are single characters, so the tenth allele is named a. That is why 9a codes as 9
// 10: the text holds allele numbers, not names.
const std::vector<std::string> one_to_nine_and_a{"1", "2", "3", "4", "5", "6", "7", "8", "9", "a"};

class PhenotypeCoder : public output_test::writer_test {};

TEST_F(PhenotypeCoder, EveryKindOfLocus)
{
    locus affection1 = make_locus(affection, {"", ""}, {}, 1);
    locus affection2 = make_locus(affection, {"", ""}, {}, 2);
    locus quant = make_locus(quantitative, {"", ""});
    locus numbered = make_locus(numbered_alleles, one_to_nine_and_a);
    locus unit_rows = make_locus(binary_factors, {"1", "2", "3"});
    // The codes of the alleles present are merged factor by factor: A gives 10 and B gives 01, so
    // AB gives 11. O has no factor of its own and adds nothing, which leaves A-O at 10.
    locus abo = make_locus(binary_factors, {"A", "B", "O"}, {"10", "01", "00"});
    locus condensed = make_locus(numbered_alleles, {"1", "2", "3"});
    condensed.condense = 1;
    locus condensed_affection = make_locus(affection, {"", ""}, {}, 2);
    condensed_affection.condense = 1;

    struct {
        const locus* l;
        const char* phenotype;
        const char* text;
        int16_t kind;
    } cases[] = {
        {&affection1, "", "0", affection},
        {&affection2, "", "01", affection},
        {&affection2, "21", "21", affection},
        {&condensed_affection, "21    12", "21    12", affection},
        {&quant, "", "0.0", quantitative},
        {&quant, "12.5", "12.5", quantitative},
        {&numbered, "1/2", "1 2", numbered_alleles},
        {&numbered, "1", "1 1", numbered_alleles},
        {&numbered, "", "0 0", numbered_alleles},
        {&numbered, "00", "0 0", numbered_alleles},
        {&numbered, "9a", "9 10", numbered_alleles},
        {&numbered, "2 1", "2 1", numbered_alleles},
        {&unit_rows, "13", "101", binary_factors},
        {&unit_rows, "", "000", binary_factors},
        {&abo, "AB", "11", binary_factors},
        {&abo, "O", "00", binary_factors},
        {&abo, "A-O", "10", binary_factors},
        // Recoded alleles stand in columns 7 and 8; the first six are not read.
        {&condensed, "xy    21", "2 1", numbered_alleles},
        {&condensed, "ab    1", "1 1", numbered_alleles},
        {&condensed, "12", "0 0", numbered_alleles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phenotype);
        coded_phenotype result;
        // A single allele is taken as homozygous, so 1 becomes 1 1, and the order typed is kept,
        // so 2 1 is not sorted.
        ASSERT_EQ(code_phenotype(*c.l, c.phenotype, "001001", "", result), 1) << messages();
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.kind, c.kind);
    }
    // Checked once after the loop: separators such as the slash, the blank and the hyphen must not
    // have been reported as unknown alleles in the table above.
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(PhenotypeCoder, CharactersWithoutAnAlleleAndTooManyAllelesAreReported)
{
    locus numbered = make_locus(numbered_alleles, {"1", "2", "3"});
    locus abo = make_locus(binary_factors, {"A", "B", "O"}, {"10", "01", "00"});
    locus lettered = make_locus(numbered_alleles, {"a", "B"});
    struct {
        const locus* l;
        const char* phenotype;
        const char* message;
        int16_t code;
    } cases[] = {
        {&numbered, "14", "fam.txt:7: person FAM11, locus LOC: allele 4 is not one of the locus's alleles\n", 2},
        {&numbered, "123", "fam.txt:7: person FAM11, locus LOC: too many alleles in 123; a genotype has two\n", 3},
        {&abo, "AC", "fam.txt:7: person FAM11, locus LOC: allele C is not one of the locus's alleles\n", 2},
        // Case matters, as in locus names, and the message says so.
        {&lettered, "Ab",
         "fam.txt:7: person FAM11, locus LOC: allele A is not one of the locus's alleles; allele names are "
         "case-sensitive, and the locus has a\n",
         2},
        {&abo, "aB",
         "fam.txt:7: person FAM11, locus LOC: allele a is not one of the locus's alleles; allele names are "
         "case-sensitive, and the locus has A\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phenotype);
        // Without this, the code and text of the case before would still be there, and a case that
        // reported nothing could pass.
        reporter.clear_last_code();
        messages().clear();
        coded_phenotype result;
        EXPECT_EQ(code_phenotype(*c.l, c.phenotype, "FAM11", "fam.txt:7: ", result), 0);
        EXPECT_EQ(reporter.last_code(), c.code);
        EXPECT_EQ(messages(), c.message);
    }
}

// A code longer than the factor count of the first allele must not write
// beyond the factor text.
TEST_F(PhenotypeCoder, LongerCodeIsMergedOnlyIntoTheFactorText)
{
    // The factor count is the length of the first allele's code, here 1. Merging B's 011 into A's
    // 1 may use its first character only, which gives 1 and not a text of three factors.
    locus uneven = make_locus(binary_factors, {"A", "B"}, {"1", "011"});
    coded_phenotype result;
    ASSERT_EQ(code_phenotype(uneven, "AB", "11", "", result), 1);
    EXPECT_EQ(result.text, "1");
}

} // namespace
