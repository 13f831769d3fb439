#include "pedtable/block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> blocks_of(const std::string& text, std::size_t size)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    block_reader reader(f, size);
    byte_buffer block;
    std::vector<std::string> blocks;
    while (reader.next(block))
        blocks.emplace_back(block.bytes().data(), block.size());
    std::fclose(f);
    return blocks;
}

// A block holds the lines that end within its share of the bytes read: it
// ends after the last line end before each multiple of the block size. A
// carriage return at that multiple may start a CR LF, so it waits.
TEST(BlockReader, EndsAfterTheLastLineEndBeforeEachMultipleOfTheSize)
{
    struct example {
        const char* text;
        std::size_t size;
        std::vector<std::string> blocks;
    };
    const example examples[] = {
        {"", 4, {}},
        {"a\nbb\nccc\n", 4, {"a\n", "bb\n", "ccc\n"}},
        {"a\nbb\nccc\n", 100, {"a\nbb\nccc\n"}},
        // A line end right before a multiple ends the block there.
        {"abc\ndef\ngh\n", 4, {"abc\n", "def\n", "gh\n"}},
        {"\n\n\n\n\n", 3, {"\n\n\n", "\n\n"}},
        // A line longer than a block is read on to its end.
        {"aaaaaaaaaa\nb\n", 4, {"aaaaaaaaaa\n", "b\n"}},
        {"x\naaaaaaaaaa\nb", 4, {"x\n", "aaaaaaaaaa\n", "b"}},
        // A carriage return alone ends a line; CR LF is never cut apart.
        {"ab\rcd\ref", 4, {"ab\r", "cd\r", "ef"}},
        {"ab\r\ncd\r\n", 3, {"ab\r\n", "cd\r\n"}},
        {"abc\r\nd", 4, {"abc\r\n", "d"}},
        {"ab\r", 3, {"ab\r"}},
        // A byte-order mark at the start is dropped, and only there.
        {"\xEF\xBB\xBF"
         "a\n\xEF\xBB\xBF"
         "b\n",
         100,
         {"a\n\xEF\xBB\xBF"
          "b\n"}},
        {"\xEF\xBB\xBF", 2, {}},
        {"\xEF\xBB", 100, {"\xEF\xBB"}},
    };
    for (const example& e : examples)
        EXPECT_EQ(blocks_of(e.text, e.size), e.blocks) << '"' << e.text << "\" in blocks of " << e.size;
}

// A stream whose reading fails with EIO after `good` bytes of `text`.
struct failing_stream {
    std::string text;
    std::size_t good;
    std::size_t at = 0;

    static ssize_t read(void* cookie, char* into, std::size_t size)
    {
        auto& s = *static_cast<failing_stream*>(cookie);
        if (s.at >= s.good) {
            errno = EIO;
            return -1;
        }
        std::size_t n = std::min(size, s.good - s.at);
        s.text.copy(into, n, s.at);
        s.at += n;
        return static_cast<ssize_t>(n);
    }
};

// After a read error the block holds the whole lines read before it, the
// line it cut is not given, and no block follows.
TEST(BlockReader, StopsAtAReadErrorAfterTheWholeLinesBeforeIt)
{
    struct example {
        std::size_t good;
        std::vector<std::string> blocks;
    };
    const example examples[] = {
        {0, {""}},
        {5, {"ab\n", ""}},
        {7, {"ab\n", "cd\r"}},
        {9, {"ab\n", "cd\r", "ef\n"}},
    };
    for (const example& e : examples) {
        failing_stream source{"ab\ncd\ref\ngh\n", e.good};
        std::FILE* f = ::fopencookie(&source, "r", {failing_stream::read, nullptr, nullptr, nullptr});
        ASSERT_NE(f, nullptr);
        block_reader reader(f, 4);
        byte_buffer block;
        std::vector<std::string> blocks;
        while (reader.next(block))
            blocks.emplace_back(block.bytes().data(), block.size());
        EXPECT_EQ(blocks, e.blocks) << "failing after " << e.good << " bytes";
        EXPECT_EQ(reader.error_number(), EIO);
        std::fclose(f);
    }
}

} // namespace
