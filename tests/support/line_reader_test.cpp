// The block reader must give the same lines as file_handle::read_line, at
// every block size, wherever a line, a CR LF or a NUL meets a block's end.

#include "support/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

std::FILE* stream_of(std::string& bytes)
{
    return ::fmemopen(bytes.data(), bytes.size(), "rb");
}

std::vector<std::string> lines_by_read_line(std::string bytes)
{
    std::vector<std::string> lines;
    if (bytes.empty())
        return lines;
    file_handle f;
    f.attach(stream_of(bytes), "reference");
    std::string line;
    while (f.read_line(line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> lines_by_block(std::string bytes, std::size_t block_size)
{
    std::vector<std::string> lines;
    if (bytes.empty())
        return lines;
    std::FILE* stream = stream_of(bytes);
    line_reader reader(stream, block_size);
    std::span<char> line;
    while (reader.next(line))
        lines.emplace_back(line.data(), line.size());
    std::fclose(stream);
    return lines;
}

TEST(LineReader, GivesTheLinesOfReadLineAtEveryBlockSize)
{
    const std::string long_line(3000, 'x');
    const std::vector<std::string> inputs = {
        "",
        "\n",
        "one",
        "one\n",
        "one\ntwo",
        "one\r\ntwo\r\n",
        "\r\n\r\n",
        "\r",
        "a\r",
        "a\r\rb\r\n",
        "a\n\rb\n",
        std::string("a\0b\nc\0\n", 7),
        long_line + "\r\n" + long_line,
        "\n\n\nlast\r\n",
    };
    for (const auto& bytes : inputs) {
        for (std::size_t block : {1, 2, 3, 5, 64, 4096}) {
            SCOPED_TRACE(::testing::Message() << "block " << block << " [" << bytes.substr(0, 20) << "]");
            EXPECT_EQ(lines_by_block(bytes, block), lines_by_read_line(bytes));
        }
    }
}

TEST(LineReader, GivesTheLinesOfReadLineOnRandomBytes)
{
    const std::string alphabet = std::string("ab \r\r\n\n", 7) + std::string(1, '\0');
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        std::string bytes;
        std::size_t length = random() % 200;
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(alphabet[random() % alphabet.size()]);
        std::size_t block = 1 + random() % 40;
        ASSERT_EQ(lines_by_block(bytes, block), lines_by_read_line(bytes)) << "block " << block;
    }
}

TEST(LineReader, ReadsFromTheStartAgainAfterRewind)
{
    std::string bytes = "first\nsecond\r\nthird";
    std::FILE* stream = stream_of(bytes);
    line_reader reader(stream, 4);
    std::span<char> line;
    ASSERT_TRUE(reader.next(line));
    ASSERT_TRUE(reader.next(line));
    ASSERT_TRUE(reader.rewind());
    std::vector<std::string> lines;
    while (reader.next(line))
        lines.emplace_back(line.data(), line.size());
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "second\n", "third"}));
    std::fclose(stream);
}

TEST(LineReader, CannotRewindAPipe)
{
    std::FILE* pipe = ::popen("printf 'a\\nb\\n'", "r");
    ASSERT_NE(pipe, nullptr);
    line_reader reader(pipe);
    std::span<char> line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(std::string(line.data(), line.size()), "a\n");
    EXPECT_FALSE(reader.rewind());
    ::pclose(pipe);
}

} // namespace
