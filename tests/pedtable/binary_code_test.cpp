/*
 * Checks the conversion of a row of binary digits into a pair of allele characters. The place of
 * each "1" names an allele, counted from 1 and written 1 to 9 and then a to z.
 */
#include "pedtable/binary_code.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using outcome = binary_code_result::outcome;

TEST(BinaryCode, AllelePairs)
{
    struct row {
        std::string text;
        const char* value;
    };
    // "0101" has its ones at places 2 and 4 and gives "24". A single "1" is doubled, so "0010"
    // gives "33". Without a "1" the value is empty but still converted, and in "2x1" the other
    // characters only take up places.
    const row rows[] = {
        {"", ""},
        {"0000", ""},
        {"0010", "33"},
        {"0101", "24"},
        {"0000000001", "aa"},
        {"1000000001", "1a"},
        {"000000000011", "bc"},
        {"2x1", "33"},
        {std::string(34, '0') + "1", "zz"},
        {"1" + std::string(33, '0') + "1", "1z"},
    };
    for (const row& r : rows) {
        binary_code_result got = convert_binary_code(r.text);
        EXPECT_EQ(got.status, outcome::converted) << r.text;
        EXPECT_EQ(got.value, r.value) << r.text;
    }
}

TEST(BinaryCode, ThirdAlleleAndAllelesBeyondZAreRefused)
{
    EXPECT_EQ(convert_binary_code("10101").status, outcome::too_many_alleles);
    EXPECT_EQ(convert_binary_code("111").status, outcome::too_many_alleles);

    // The second "1" stands at place 1 + 34 + 1 = 36, one past "z" at 35.
    binary_code_result high = convert_binary_code("1" + std::string(34, '0') + "1");
    EXPECT_EQ(high.status, outcome::allele_too_high);
    EXPECT_EQ(high.allele, 36);
    // A third "1" is found first even when it stands beyond "z".
    EXPECT_EQ(convert_binary_code("11" + std::string(40, '0') + "1").status, outcome::too_many_alleles);
}

} // namespace
