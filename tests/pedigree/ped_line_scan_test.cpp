// The hand-written scanner must agree with the formatted-input conversions
// on every kind of line the readers accept or reject.

#include "pedigree/ped_line_scan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Fields that a line does not reach keep these defaults. The eighth number is used for PPD lines
// alone.
struct reference_scan {
    int converted = 0;
    long numbers[8] = {};
    char sex = 0;
    std::string rest;
};

reference_scan reference(const std::string& line, bool ppd)
{
    reference_scan r;
    // The last conversion has no width limit. It can store at most the whole line and a closing
    // zero, which is exactly the room given.
    std::vector<char> rest(line.size() + 1, '\0');
    long* n = r.numbers;
    // A PPD line has seven numbers, the sex, one more number and the rest, ten conversions in all.
    // A PED line has four numbers, the sex and the rest, which makes six.
    int got = ppd ? std::sscanf(line.c_str(), " %ld %ld %ld %ld %ld %ld %ld %c %ld %[^\n]", &n[0], &n[1], &n[2],
                                &n[3], &n[4], &n[5], &n[6], &r.sex, &n[7], rest.data())
                  : std::sscanf(line.c_str(), " %ld %ld %ld %ld %c %[^\n]", &n[0], &n[1], &n[2], &n[3], &r.sex,
                                rest.data());
    // `sscanf` returns a negative value when the line ends before the first conversion, as for an
    // empty line. The scanner returns 0 there, so the two are brought together.
    r.converted = got < 0 ? 0 : got;
    r.rest = rest.data();
    return r;
}

// The 32-bit conversions give the same as the 64-bit ones within range.
reference_scan reference32(const std::string& line)
{
    reference_scan r;
    std::vector<char> rest(line.size() + 1, '\0');
    int n[4] = {};
    int got = std::sscanf(line.c_str(), " %d %d %d %d %c %[^\n]", &n[0], &n[1], &n[2], &n[3], &r.sex, rest.data());
    r.converted = got < 0 ? 0 : got;
    for (int i = 0; i < 4; ++i)
        r.numbers[i] = n[i];
    r.rest = rest.data();
    return r;
}

void expect_same(const std::string& line, bool ppd)
{
    SCOPED_TRACE(::testing::Message() << (ppd ? "PPD" : "PED") << " line [" << line << "]");
    reference_scan want = reference(line, ppd);
    ped_line_scan got;
    // The two counts are the numbers before the sex and those after it: 7 and 1 for PPD, 4 and 0
    // for PED.
    int converted = scan_ped_line(line, ppd ? 7 : 4, ppd ? 1 : 0, got);
    ASSERT_EQ(converted, want.converted);
    ASSERT_EQ(got.converted, want.converted);
    int leading = ppd ? 7 : 4;
    // Only fields that were converted are compared; with two conversions, the other numbers have
    // no agreed value.
    int fields_before_sex = std::min(converted, leading);
    for (int k = 0; k < fields_before_sex; ++k)
        EXPECT_EQ(got.numbers[k], want.numbers[k]) << "number " << k;
    if (converted > leading) {
        EXPECT_EQ(got.sex, want.sex);
    }
    if (ppd && converted > leading + 1) {
        // The number after the sex is kept in slot 7 and has a value only from the ninth
        // conversion on.
        EXPECT_EQ(got.numbers[7], want.numbers[7]);
    }
    int all = ppd ? 10 : 6;
    if (converted == all) {
        EXPECT_EQ(std::string(got.phenotypes), want.rest);
    } else {
        // A line that breaks off early must not leave any phenotype text behind.
        EXPECT_TRUE(got.phenotypes.empty());
    }
}

// Strings given with a length keep the zero byte inside them; the same literal without one ends
// there. Some lines put fields together without blanks: in "1 3 1 2 12  34" the sex takes only the
// 1, and the rest is "2  34".
const std::vector<std::string> table_of_lines = {
    "",
    "\n",
    "   \n",
    "\t \t\n",
    "# a comment\n",
    "pedigree 1\n",
    "1 3 1 2 1  12  34\n",
    "1 3 1 2 1 1 2 3 4\n",
    "1 3 0 0 2\n",
    "1 3 0 0 2",
    "1 3 0 0 2   \n",
    "  1\t3\t1\t2\t1\t\t12\n",
    "\v\f1 3 1 2 1\r12\n",
    "1 3 1\n",
    "1 3 1 2\n",
    "1 3 1 2 \n",
    "1\n",
    "+1 +3 -0 -2 F  A\n",
    "+ 1 3 1 2 1\n",
    "- 1 3 1 2 1\n",
    "1 - 3 1 2 1\n",
    "1 +\n",
    "1-2-3-4m 5\n",
    "1 3 1 2 12  34\n",
    "1 3 1 2 x\n",
    "1 3 1 2 m  9\n",
    "1 3 1 2 0\n",
    "12 1000 1 2 1\n",
    "1 -5 0 0 1\n",
    "0x10 3 1 2 1\n",
    "1.5 3 1 2 1\n",
    "1 3 1 2 1 \n  next\n",
    "2147483647 -2147483648 1 2 1\n",
    "2147483648 3 1 2 1\n",
    "-2147483649 3 1 2 1\n",
    "99999999999999999999 3 1 2 1\n",
    "-99999999999999999999 3 1 2 1\n",
    "9223372036854775807 1 1 1 1\n",
    "9223372036854775808 1 1 1 1\n",
    "-9223372036854775808 1 1 1 1\n",
    "18446744073709551616 1 1 1 1\n",
    "000000000000000000000000000012 1 1 1 1\n",
    "1 3 1 2 1  A\0B  C\n",
    std::string("1 3 1 2 1  A\0B  C\n", 18),
    std::string("1 3\0 1 2 1\n", 11),
    "1 3 1 2 1  a b  c\td\t\te\n",
    "1 3 1 2 1 1 1 2 2 0 1  x\n",
    "1 3 1 2 1 1 1 2 2 0\n",
    "1 3 1 2 1 1 1 2 2\n",
    "1 3 1 2 1 1 1 2\n",
    "1 3 1 2 1 1 1 M 1\n",
    "1 3 1 2 1 1 1 M x\n",
    "1 3 1 2 1 1 1 1 -1 \n",
    "1 3 1 2 4 5 6 F 9  AB  CD\n",
    "\x01\x7f 1\n",
    "\xc3\xa9 1 2\n",
    "5 5 5 5 \xc3\xa9  x\n",
};

TEST(PedLineScan, AgreesWithTheFormattedInputOnATableOfLines)
{
    // Each line goes through both layouts, so PED lines also serve as short PPD lines and the
    // other way round.
    for (const auto& line : table_of_lines) {
        expect_same(line, false);
        expect_same(line, true);
    }
}

TEST(PedLineScan, AgreesWithThe32BitConversionsWithinTheirRange)
{
    for (const auto& line : table_of_lines) {
        ped_line_scan got;
        int converted = scan_ped_line(line, 4, 0, got);
        bool in_range = true;
        // Slots past the converted count are not looked at.
        for (int k = 0; k < std::min(converted, 4); ++k)
            in_range = in_range && got.numbers[k] >= INT_MIN && got.numbers[k] <= INT_MAX;
        // A number such as 2147483648 does not fit an int, and `%d` gives no dependable result for
        // it, so the line is left to the 64-bit comparison.
        if (!in_range)
            continue;
        SCOPED_TRACE(line);
        reference_scan want = reference32(line);
        ASSERT_EQ(converted, want.converted);
        for (int k = 0; k < std::min(converted, 4); ++k)
            EXPECT_EQ(got.numbers[k], want.numbers[k]);
    }
}

TEST(PedLineScan, AgreesWithTheFormattedInputOnRandomLines)
{
    // Lines drawn from the characters that matter to the conversions.
    const std::string alphabet = "0123456789    \t\t\v\f\r\n+-+-xM1F.#";
    // The fixed seed draws the same lines in every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (int n = 0; n < 40000; ++n) {
        std::string line;
        // Lengths run from 0 to 39, which takes in empty lines and lines long enough for many
        // fields. Characters that stand more than once in the alphabet, such as the blank, are
        // drawn more often.
        int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            line.push_back(alphabet[random() % alphabet.size()]);
        expect_same(line, false);
        expect_same(line, true);
        // A failed ASSERT leaves only the helper, so the loop has to stop itself; otherwise one
        // fault could be printed for thousands of lines.
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
