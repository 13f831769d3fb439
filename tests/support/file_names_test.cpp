/*
 * Checks, with tables of cases, the splitting of a path into base and extension and the reading of
 * a decimal number from the start of a text.
 */
#include "support/file_names.h"
#include "support/numbers.h"

#include <gtest/gtest.h>

TEST(FileNames, CutAtFirstStopOfTheLastComponent)
{
    // Base and extension joined give the path again. Stops in directory parts such as "../" or
    // "data.old/" do not count, and a backslash separates components as a slash does.
    struct {
        const char* path;
        const char* base;
        const char* extension;
    } cases[] = {
        {"fam", "fam", ""},
        {"fam.ped", "fam", ".ped"},
        {"fam.ped.old", "fam", ".ped.old"},
        {"../fam.ped", "../fam", ".ped"},
        {"..\\fam.ped", "..\\fam", ".ped"},
        {"./fam", "./fam", ""},
        {"data.old/fam", "data.old/fam", ""},
        {"out/fam.xyz", "out/fam", ".xyz"},
        {"data/fam.v2.txt", "data/fam", ".v2.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut_at_first_stop(c.path), c.base) << c.path;
        EXPECT_EQ(extension_from_first_stop(c.path), c.extension) << c.path;
    }
}

TEST(Numbers, DecimalValueReadsLikeAtoiWithoutWrapping)
{
    // Leading blanks are skipped, reading stops at the first character that is no digit, and a
    // text without digits gives 0. A value out of range stops at the limit: 99999999999 gives
    // 2147483647.
    struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12", 12},
        {"  12abc", 12},
        {"-5", -5},
        {"+7", 7},
        {"", 0},
        {"x1", 0},
        {" ", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimal_value(c.text), c.value) << c.text;
}
