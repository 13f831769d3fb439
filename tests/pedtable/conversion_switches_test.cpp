/*
 * Checks how the switch argument sets the input layout and the flags of binary loci, and how a
 * table's file name is derived. parse_switches fills a conversion_switches and returns 1, or
 * reports the offending word and returns 0. The fixture sends reports to a string, so a test can
 * compare the exact message or show that there was none.
 */
#include "pedtable/conversion_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pedtable/convert.h"
#include "pedtable/table_name.h"
#include "support/error_reporter.h"
#include "tests/reporter_capture.h"

namespace {

// Stands at namespace scope because its address is a template argument of append_to, which needs
// an object of static storage duration.
std::string captured;

class ConversionSwitches : public ::testing::Test {
protected:
    test_reports::reporting reports_{test_reports::append_to<&captured>};
    void SetUp() override { captured.clear(); }
};

TEST_F(ConversionSwitches, LayoutAndBinaryLoci)
{
    struct row {
        const char* argument;
        int16_t layout;
        std::vector<int> binary_loci;
    };
    // Letter case does not matter. "/P0" chooses layout_ped and any other "/P" layout_ppd, and a
    // later "/P" wins over an earlier one. "/B" takes the number its text starts with and adds a
    // locus from 1 to 100; without such a number it is accepted but sets nothing. A word without a
    // slash, such as "junk", is passed over.
    const row rows[] = {
        {"/P0", layout_ped, {}},
        {"/p0", layout_ped, {}},
        {"/P", layout_ppd, {}},
        {"/P1", layout_ppd, {}},
        {"/Px", layout_ppd, {}},
        {"/B3", layout_unknown, {3}},
        {"/b100", layout_unknown, {100}},
        {"/B1 /B100", layout_unknown, {1, 100}},
        {"/B0", layout_unknown, {}},
        {"/B101", layout_unknown, {}},
        {"/B", layout_unknown, {}},
        {"/Bx", layout_unknown, {}},
        {"/B-3", layout_unknown, {}},
        {"/B+7", layout_unknown, {7}},
        {"/B12abc", layout_unknown, {12}},
        // Glued text belongs to the switch: only " /" starts another.
        {"/P1/B3", layout_ppd, {}},
        {"/B3/P0", layout_unknown, {3}},
        {"/P0 /B2 /p", layout_ppd, {2}},
        {"/B4 junk /P0", layout_ped, {4}},
    };
    for (const row& r : rows) {
        // A new object for each row keeps the flags of one row out of the next.
        conversion_switches s;
        EXPECT_EQ(parse_switches(r.argument, s), 1) << r.argument;
        EXPECT_EQ(s.input_layout, r.layout) << r.argument;
        std::vector<int> set;
        // Loci count from 1 and flags from 0, so "/B3" is looked for at index 2.
        for (int k = 1; k <= max_loci; ++k)
            if (s.binary_code[static_cast<std::size_t>(k - 1)])
                set.push_back(k);
        EXPECT_EQ(set, r.binary_loci) << r.argument;
    }
    EXPECT_EQ(captured, "");
}

TEST_F(ConversionSwitches, UnknownLetterIsReportedWithItsWord)
{
    struct row {
        std::string argument;
        std::string message;
    };
    // The slash is not part of the 64 characters: "X" and 63 times "y" are shown after it. Only
    // the first letter changes case, so "/qfoo" becomes "/Qfoo".
    const row rows[] = {
        {"/X", "\nBad switch: /X\n"},
        {"/P0 /Q9", "\nBad switch: /Q9\n"},
        {"/", "\nBad switch: /\n"},
        // The word shown is at most 64 characters, its first upper-cased.
        {"/x" + std::string(70, 'y'), "\nBad switch: /X" + std::string(63, 'y') + "\n"},
        {"/qfoo", "\nBad switch: /Qfoo\n"},
    };
    for (const row& r : rows) {
        conversion_switches s;
        // Message and code are both cleared for each row; otherwise those of an earlier row could
        // satisfy the checks.
        captured.clear();
        reporter.clear_last_code();
        EXPECT_EQ(parse_switches(r.argument, s), 0) << r.argument;
        EXPECT_EQ(reporter.last_code(), 2);
        EXPECT_EQ(captured, r.message);
    }
}

TEST(TableFileName, CutsTheLastComponentAtItsFirstStop)
{
    // Only a stop after the last separator counts, so the one in "data.old/" stays. A backslash
    // separates components just as a slash does. A name with two stops is cut at the first:
    // "fam.xyz.old" gives "fam.DBF".
    EXPECT_EQ(table_file_name("fam"), "fam.DBF");
    EXPECT_EQ(table_file_name("fam.dbf"), "fam.DBF");
    EXPECT_EQ(table_file_name("fam.xyz.old"), "fam.DBF");
    EXPECT_EQ(table_file_name("out/fam.xyz"), "out/fam.DBF");
    EXPECT_EQ(table_file_name("data.old/fam"), "data.old/fam.DBF");
    EXPECT_EQ(table_file_name("../fam"), "../fam.DBF");
    EXPECT_EQ(table_file_name("data.old\\fam"), "data.old\\fam.DBF");
}

} // namespace
