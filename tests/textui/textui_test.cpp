/*
 * Checks the window layer without a terminal: a script supplies the input, and a scripted window
 * keeps its rows as text to compare. Script entries are used up in order, so each read_line() call
 * depends on those before it. The other tests cover how unprintable bytes are shown and where
 * out-of-memory reports go; the latter swaps a shared handler and must put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_reporter.h"
#include "tests/reporter_capture.h"
#include "textui/scripted_toolkit.h"
#include "textui/visible_text.h"

namespace {

// Columns 5 to 15 are 11 wide and rows 2 to 5 are 4 high; the border takes two of each, leaving 9
// by 2.
TEST(ScriptedWindow, PrintsClearsAndScrolls)
{
    script s;
    scripted_window w(s, {5, 2, 15, 5}, 7, "T");
    EXPECT_EQ(w.inner_width(), 9);
    EXPECT_EQ(w.inner_height(), 2);
    w.print("%s=%03d\n", "ab", 7);
    EXPECT_EQ(w.row(0), "ab=007");
    // The earlier newline left the cursor on row 1, so this line goes there, cut to 9 characters,
    // and its own newline scrolls it up to row 0.
    w.print("a long line cut at the edge\nthird");
    EXPECT_EQ(w.row(0), "a long li") << "the first line scrolled away";
    EXPECT_EQ(w.row(1), "third");
    w.clear();
    EXPECT_EQ(w.row(0), "");
    EXPECT_EQ(w.written(), "");
}

TEST(VisibleText, ControlAndHighBytesShowAsMarkedCells)
{
    struct byte_case {
        unsigned char in;
        char shown;
        bool marked;
    } cases[] = {{'A', 'A', false}, {' ', ' ', false}, {'~', '~', false}, {0x1B, '[', true}, {0x00, '@', true},
                 {0x07, 'G', true}, {0x7F, '?', true}, {0x9B, '.', true}, {0xFF, '.', true}};
    for (const auto& c : cases) {
        visible_cell cell = visible_byte(c.in);
        EXPECT_EQ(cell.shown, c.shown) << int(c.in);
        EXPECT_EQ(cell.marked, c.marked) << int(c.in);
    }
    // ESC itself shows as '[', hence two brackets in a row.
    EXPECT_EQ(visible_text("a\x1b[31mb"), "a[[31mb");
}

TEST(ScriptedLineInput, EndingsAndHistory)
{
    script s;
    scripted_window w(s, {0, 0, 40, 10}, 7, "");
    line_history history;
    s.line("first").line("0123456789").key(script_key::up).key(script_key::up).key(script_key::enter);
    s.key(script_key::f1).key(script_key::escape);
    EXPECT_EQ(w.read_line(81, &history).line, "first");
    line_input cut = w.read_line(4, &history);
    EXPECT_EQ(cut.line, "0123") << "held to the given length";
    EXPECT_EQ(cut.ending, line_ending::accepted);
    line_input recalled = w.read_line(81, &history);
    EXPECT_EQ(recalled.line, "first") << "two steps back in the history";
    EXPECT_EQ(w.read_line(81, &history).ending, line_ending::other);
    EXPECT_EQ(w.read_line(81, &history).ending, line_ending::cancelled);
    EXPECT_EQ(w.read_line(81, &history).ending, line_ending::cancelled) << "the script ran out";
    // The three accepted lines count, the recalled "first" a second time; F1 and Escape add
    // nothing.
    EXPECT_EQ(history.size(), 3u);
}

std::vector<std::string> oom_seen;
void note_oom(const char* operation)
{
    oom_seen.emplace_back(operation);
}

// At namespace scope because its address is a template argument, which a local variable's cannot
// be.
std::string reported;
TEST(OutOfMemory, GoesToTheReporterUnlessReplaced)
{
    test_reports::reporting reports{test_reports::append_to<&reported>};
    out_of_memory("text_window::print()");
    EXPECT_EQ(reporter.last_code(), 8);
    EXPECT_EQ(reported, "Out of memory in text_window::print()");

    out_of_memory_handler previous = set_out_of_memory_handler(note_oom);
    reporter.clear_last_code();
    out_of_memory("line_history::add()");
    EXPECT_EQ(oom_seen, std::vector<std::string>{"line_history::add()"});
    // The replacement handler takes the whole report, so the reporter's code stays cleared.
    EXPECT_EQ(reporter.last_code(), 0);
    set_out_of_memory_handler(previous);
}

} // namespace
