#include "support/file_handle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/error_reporter.h"
#include "tests/reporter_capture.h"

namespace {

class FileHandle : public ::testing::Test {
protected:
    test_reports::reporting quiet_;
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("fh-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        auto path = (dir / name).string();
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
    EXPECT_GE(std::fprintf(stdout, "%s", ""), 0);
    EXPECT_NE(std::fflush(stdout), EOF);
}

TEST_F(FileHandle, ReadLineKeepsLongLinesWholeAndDropsCrBeforeLf)
{
    std::string long_line(5000, 'x');
    file_handle f;
    ASSERT_EQ(f.open(write("lines", long_line + "\r\nab\r\rc\nlast"), "r"), 1);
    std::string line;
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, long_line + "\n");
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, "ab\r\rc\n") << "only the CR right before the LF goes";
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(f.read_line(line));
}

TEST_F(FileHandle, PrintFormatsThroughTheStream)
{
    auto path = (dir / "out").string();
    {
        file_handle f;
        ASSERT_EQ(f.open(path, "wb"), 1);
        EXPECT_EQ(f.print("%2d|%s", 7, "x"), 4);
    }
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, " 7|x");
}

} // namespace
