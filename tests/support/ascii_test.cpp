#include "support/ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

namespace {

// Every byte classed and upper-cased as the C locale does it, bytes above
// 127 included, which a user's locale could class otherwise.
TEST(Ascii, EveryByteAsInTheCLocale)
{
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char c = static_cast<char>(b);
        EXPECT_EQ(is_white_space(c), std::isspace(b) != 0);
        EXPECT_EQ(static_cast<unsigned char>(ascii_upper(c)), std::toupper(b));
    }
}

TEST(Ascii, TextsUpperCasedAndComparedIgnoringCase)
{
    EXPECT_EQ(ascii_upper("d1s80 ab\xe9z"), "D1S80 AB\xe9Z");
    EXPECT_TRUE(equal_ignoring_case(".PeD", ".ped"));
    EXPECT_FALSE(equal_ignoring_case(".ped", ".pe"));
    EXPECT_FALSE(equal_ignoring_case("\xe9", "\xc9"));
    EXPECT_TRUE(equal_ignoring_case("", ""));
}

} // namespace
