#include "support/error_reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string captured;

void capture(const char* format, va_list args)
{
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    captured += buffer;
}

class ErrorReporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        r.exit_off();
        captured.clear();
    }
    error_reporter r;
};

TEST_F(ErrorReporter, LastCodeFollowsTheLatestReportEvenWhenSilent)
{
    EXPECT_EQ(r.last_code(), 0);
    r.print_off();
    EXPECT_EQ(r.report(3, "x"), 0);
    EXPECT_EQ(r.last_code(), 3);
    r.report(5, "y");
    EXPECT_EQ(r.last_code(), 5);
    r.clear_last_code();
    EXPECT_EQ(r.last_code(), 0);
}

TEST_F(ErrorReporter, CallbackReceivesTheFormattedMessage)
{
    r.set_callback(capture);
    r.report(2, "\nBad switch: /%s\n", "X");
    EXPECT_EQ(captured, "\nBad switch: /X\n");
}

TEST_F(ErrorReporter, CodeEightWithoutFormatSaysNoMemory)
{
    r.set_callback(capture);
    r.report(8, nullptr);
    EXPECT_EQ(captured, "no memory\n");
    EXPECT_EQ(r.last_code(), 8);
}

TEST_F(ErrorReporter, PrintOffCallsNothing)
{
    r.set_callback(capture);
    r.print_off();
    r.report(2, "hidden");
    EXPECT_EQ(captured, "");
}

TEST(ErrorReporterDeath, ExitFlagEndsTheProgramWithTheCode)
{
    EXPECT_EXIT(
        {
            error_reporter r;
            r.report(4, "No output file");
        },
        ::testing::ExitedWithCode(4), "No output file");
}

} // namespace
