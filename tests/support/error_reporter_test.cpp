/*
 * Checks how a reporter records, shows and ends on messages, and how a scope changes those
 * settings for a while and puts them back. Most tests use a fresh reporter with exiting turned off
 * and a callback that gathers the formatted text in a global string. Where the process is meant to
 * end, the code runs in a child process and its exit status and standard error are checked. The
 * last tests give the terminal check real pseudo-terminals, again in child processes.
 */
#include "support/error_reporter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/reporter_scope.h"

namespace {

// The callback is a plain function with no place for user data, so the text goes to a global,
// which SetUp() empties before each test of the fixture.
std::string captured;

void capture(const char* format, va_list args)
{
    // vsnprintf() cuts a longer message to 511 characters and the closing null.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    captured += buffer;
}

// Does nothing; its address is what tells a restored callback from capture.
void other_capture(const char*, va_list)
{
}

class ErrorReporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new reporter ends the program on a report, as the death test below shows, so this must
        // come before any test body reports.
        r.exit_off();
        captured.clear();
    }
    error_reporter r;
};

TEST_F(ErrorReporter, LastCodeFollowsTheLatestReportEvenWhenSilent)
{
    EXPECT_EQ(r.last_code(), 0);
    // Turning printing off silences a message but does not stop its code from being recorded.
    r.print_off();
    EXPECT_EQ(r.report(report_code::no_input_file, "x"), 0);
    EXPECT_EQ(r.last_code(), 3);
    r.report(report_code::unsupported_locus, "y");
    EXPECT_EQ(r.last_code(), 5);
    r.clear_last_code();
    EXPECT_EQ(r.last_code(), 0);
}

TEST_F(ErrorReporter, CallbackReceivesTheFormattedMessage)
{
    r.set_callback(capture);
    r.report(report_code::missing_item, "\nBad switch: /%s\n", "X");
    EXPECT_EQ(captured, "\nBad switch: /X\n");
}

TEST_F(ErrorReporter, CodeEightWithoutFormatSaysNoMemory)
{
    r.set_callback(capture);
    // A null format is accepted with this code and gives a fixed text.
    r.report(report_code::out_of_memory, nullptr);
    EXPECT_EQ(captured, "no memory\n");
    EXPECT_EQ(r.last_code(), 8);
}

TEST_F(ErrorReporter, PrintOffCallsNothing)
{
    r.set_callback(capture);
    r.print_off();
    r.report(report_code::file_error, "hidden");
    EXPECT_EQ(captured, "");
}

TEST_F(ErrorReporter, FailHelpersReportAndGiveTheFailureValue)
{
    r.set_callback(capture);
    // The two helpers differ in what they return: fail() gives false, while fail_with_code() gives
    // the number of the code, here 4.
    EXPECT_FALSE(r.fail(report_code::bad_input, "a %d;", 1));
    EXPECT_EQ(r.fail_with_code(report_code::no_output_file, "b %s", "c"), 4);
    EXPECT_EQ(captured, "a 1;b c");
    EXPECT_EQ(r.last_code(), 4);
}

// A note is shown and sets the last code as a report does, but it is no
// error: the count and the first error code see only the errors, and it
// returns even when reports end the program.
TEST_F(ErrorReporter, NotesAreShownButAreNoErrors)
{
    r.set_callback(capture);
    // Exiting is on only around the note, to prove that it returns. It must be off again before
    // the report of e1, which would otherwise end the test program.
    r.exit_on();
    r.note(report_code::missing_item, "Adding %s\n", "F");
    r.exit_off();
    EXPECT_EQ(captured, "Adding F\n");
    EXPECT_EQ(r.last_code(), 2);
    EXPECT_EQ(r.last_severity(), report_severity::note);
    EXPECT_EQ(r.error_count(), 0);
    EXPECT_EQ(r.first_error_code(), 0);

    r.report(report_code::bad_switch, "e1");
    r.note(report_code::missing_item, "n");
    r.report(report_code::out_of_memory, "e2");
    // Of the three messages only e1 and e2 count, so the count is 2 and the first error code stays
    // that of e1, which is 1.
    EXPECT_EQ(r.error_count(), 2);
    EXPECT_EQ(r.first_error_code(), 1);
    EXPECT_EQ(r.last_severity(), report_severity::error);
    // This resets the count and the first error code but leaves the last code, still 8 from e2.
    r.clear_errors();
    EXPECT_EQ(r.error_count(), 0);
    EXPECT_EQ(r.first_error_code(), 0);
    EXPECT_EQ(r.last_code(), 8);
}

TEST(ErrorReporterDeath, ExitFlagEndsTheProgramWithTheCode)
{
    // The block runs in a child process with its own reporter, whose exit setting is left as
    // constructed; the text is matched against the child's standard error.
    EXPECT_EXIT(
        {
            error_reporter r;
            r.report(report_code::no_output_file, "No output file");
        },
        ::testing::ExitedWithCode(4), "No output file");
}

TEST_F(ErrorReporter, ScopeSetsAndPutsBackHoweverItEnds)
{
    // The outer settings differ from those of the scope in all three respects, so each restored
    // value can be told from one left behind.
    r.exit_on();
    r.print_off();
    r.set_callback(other_capture);
    try {
        reporter_scope scope({.exit = false, .print = true, .callback = capture}, r);
        EXPECT_FALSE(r.exiting());
        EXPECT_TRUE(r.printing());
        r.report(report_code::bad_input, "inside");
        // Unwinding destroys the scope before the handler runs, so the old settings must be back
        // by the checks below.
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(captured, "inside");
    EXPECT_TRUE(r.exiting());
    EXPECT_FALSE(r.printing());
    EXPECT_EQ(r.callback(), &other_capture);
    r.exit_off();
}

TEST_F(ErrorReporter, HoldingTheExitKeepsTheRestAndEndsAsBeforeWhenAsked)
{
    r.set_callback(capture);
    {
        // holding_exit() turns off only the exit and keeps the callback, which is why the text
        // still reaches capture.
        reporter_scope held(reporter_scope::holding_exit(r), r);
        EXPECT_FALSE(r.exiting());
        // SetUp() had already turned exiting off, so there is no exit to make up for and
        // end_as_before() returns 0.
        EXPECT_FALSE(held.exited_before());
        r.report(report_code::file_error, "kept ");
        EXPECT_EQ(held.end_as_before(), 0);
    }
    EXPECT_EQ(captured, "kept ");
    // Here the reporter was exiting before the scope, so the held report lets the next line run
    // and end_as_before() then ends the child with status 4. The $ anchors the match at the end of
    // the output, so a printed "not reached" would fail the test.
    EXPECT_EXIT(
        {
            error_reporter held_one;
            reporter_scope held(reporter_scope::holding_exit(held_one), held_one);
            held_one.report(report_code::unconvertible_binary_code, "held\n");
            std::fputs("taken back\n", stderr);
            held.end_as_before();
            std::fputs("not reached\n", stderr);
        },
        ::testing::ExitedWithCode(4), "held\ntaken back\n$");
}

// The keystroke wait is wanted only when standard error is the controlling
// terminal; a pseudo-terminal stands in for it, made the controlling
// terminal of a child in a session of its own.
TEST(ConsoleWait, OnlyOnTheControllingTerminal)
{
    // O_NOCTTY keeps the test process itself from taking the terminal. The other end can be opened
    // by name only after grantpt() and unlockpt().
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname() returns a static buffer that the call for the second terminal may overwrite, so
    // the name is copied.
    const std::string name = ::ptsname(master);
    int other_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(other_master, 0);
    ::grantpt(other_master);
    ::unlockpt(other_master);
    const std::string other_name = ::ptsname(other_master);

    // setsid() leaves the child without a controlling terminal, so the first terminal opened
    // without O_NOCTTY becomes it. Each wrong answer adds one to the exit status, so 0 means that
    // the console was accepted and the other terminal, the file, the pipe and the descriptor -1
    // were refused.
    EXPECT_EXIT(
        {
            ::setsid();
            int console = ::open(name.c_str(), O_RDWR); // becomes the controlling terminal
            int other = ::open(other_name.c_str(), O_RDWR | O_NOCTTY);
            int file = ::open("/dev/null", O_WRONLY);
            int ends[2];
            bool pipe_made = ::pipe(ends) == 0;
            int wrong = 0;
            wrong += !is_controlling_terminal(console);
            wrong += is_controlling_terminal(other);
            wrong += is_controlling_terminal(file);
            wrong += pipe_made && is_controlling_terminal(ends[1]);
            wrong += is_controlling_terminal(-1);
            std::_Exit(wrong);
        },
        ::testing::ExitedWithCode(0), "");

    // Without a controlling terminal a terminal is just a terminal.
    EXPECT_EXIT(
        {
            ::setsid();
            int console = ::open(name.c_str(), O_RDWR | O_NOCTTY);
            std::_Exit(is_controlling_terminal(console) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    ::close(other_master);
    ::close(master);
}

} // namespace
