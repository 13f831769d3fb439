/*
 * Checks a handle that owns or borrows a stdio stream and reads it line by line. Tests write exact
 * bytes to a file in a temporary directory, open it through the handle and compare the lines, the
 * line count and the failure state. A false result from read_line() stands for both the end of
 * input and a read error, so the failure state has to be asked for separately.
 */
#include "support/file_handle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/error_reporter.h"
#include "tests/reporter_capture.h"

namespace {

class FileHandle : public ::testing::Test {
protected:
    test_reports::reporting quiet_;
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("fh-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes)
    {
        auto path = (dir / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the caller opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(FileHandle, FailedOpenReportsAndLeavesTheHandleEmpty)
{
    file_handle f;
    EXPECT_EQ(f.open((dir / "missing").string(), "r"), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_FALSE(f.is_open());
    EXPECT_FALSE(f.file_name().has_value());
    // Closing a handle that holds no file must do no harm.
    f.close();
}

TEST_F(FileHandle, OpenAgainClosesTheEarlierFile)
{
    file_handle f;
    ASSERT_EQ(f.open(write("a", "A\n"), "r"), 1);
    ASSERT_EQ(f.open(write("b", "B\n"), "r"), 1);
    std::string line;
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, "B\n");
}

TEST_F(FileHandle, CloseDetachesStandardOutputWithoutClosingIt)
{
    {
        file_handle f;
        f.attach(stdout, "stdout");
        f.close();
    }
    // A closed stream would make the print or the flush fail.
    EXPECT_GE(std::fprintf(stdout, "%s", ""), 0);
    EXPECT_NE(std::fflush(stdout), EOF);
}

std::vector<std::string> lines_of(file_handle& f)
{
    std::vector<std::string> lines;
    std::string line;
    while (f.read_line(line))
        lines.push_back(line);
    return lines;
}

TEST_F(FileHandle, ReadLineEndsLinesAtLfAtCrLfAndAtALoneCr)
{
    std::string long_line(5000, 'x');
    // Each kind of line end comes back as one \n, and a last line without an end comes back
    // without one. In "a\r\n\rb" the CR LF ends "a" as a pair, and the lone CR then ends an empty
    // line.
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {long_line + "\r\nlast", {long_line + "\n", "last"}},
        {"ab\r\rc\n", {"ab\n", "\n", "c\n"}},
        {"1 1\r1 2\r1 3\r", {"1 1\n", "1 2\n", "1 3\n"}},
        {"a\r\n\rb", {"a\n", "\n", "b"}},
        {"a\r", {"a\n"}},
        {"a\n\r\n", {"a\n", "\n"}},
    };
    for (const auto& c : cases) {
        file_handle f;
        ASSERT_EQ(f.open(write("lines", c.bytes), "r"), 1);
        EXPECT_EQ(lines_of(f), c.lines) << c.bytes.substr(0, 20);
        EXPECT_FALSE(f.read_failed());
        // An unended last line counts too: the first case gives 2.
        EXPECT_EQ(f.lines_read(), static_cast<int64_t>(c.lines.size()));
    }
}

TEST_F(FileHandle, ReadLineDropsAByteOrderMarkAtTheStartOnly)
{
    const std::string mark = "\xEF\xBB\xBF";
    file_handle f;
    ASSERT_EQ(f.open(write("bom", mark + "1 2\n" + mark + "3\n"), "r"), 1);
    EXPECT_EQ(lines_of(f), (std::vector<std::string>{"1 2\n", mark + "3\n"}));
    ASSERT_TRUE(f.seek(0));
    std::string line;
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, "1 2\n") << "and again after going back to the start";
    // The mark takes 3 bytes and "1 2\n" takes 4, so the second line starts at byte 7. The second
    // argument is the number of lines before that place, which makes the count 2 after one more
    // read.
    ASSERT_TRUE(f.seek(4 + 3, 1));
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, mark + "3\n");
    EXPECT_EQ(f.lines_read(), 2);
}

TEST_F(FileHandle, AReadErrorIsReportedAndIsNoEndOfInput)
{
    file_handle f;
    // On Linux fopen() opens a directory for reading, and the failure, EISDIR, comes only with the
    // first read.
    ASSERT_EQ(f.open(dir.string(), "r"), 1);
    std::string line;
    EXPECT_FALSE(f.read_line(line));
    EXPECT_TRUE(f.read_failed());
    EXPECT_EQ(f.read_errno(), EISDIR);
    EXPECT_EQ(reporter.last_code(), 2);
    reporter.clear_last_code();
    EXPECT_FALSE(f.read_line(line));
    EXPECT_EQ(reporter.last_code(), 0) << "reported once";

    // Opening another file must clear the failure state of the earlier one.
    ASSERT_EQ(f.open(write("fine", "a\n"), "r"), 1);
    EXPECT_FALSE(f.read_failed());
    EXPECT_EQ(lines_of(f), std::vector<std::string>{"a\n"});
    EXPECT_FALSE(f.read_failed()) << "the end of a file is no failure";
}

TEST_F(FileHandle, PrintFormatsThroughTheStream)
{
    auto path = (dir / "out").string();
    {
        // The handle goes out of scope before the file is read back, so that its buffered bytes
        // are written.
        file_handle f;
        ASSERT_EQ(f.open(path, "wb"), 1);
        EXPECT_EQ(f.print("%2d|%s", 7, "x"), 4);
    }
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, " 7|x");
}

} // namespace
