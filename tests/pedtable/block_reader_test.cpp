#include "pedtable/block_reader.h"

#include <gtest/gtest.h>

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

// A block holds the lines that begin within its share of the bytes read:
// it ends after the last line feed before each multiple of the block size.
TEST(BlockReader, EndsAfterTheLastLineFeedBeforeEachMultipleOfTheSize)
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
        // A line feed right before a multiple ends the block there.
        {"abc\ndef\ngh\n", 4, {"abc\n", "def\n", "gh\n"}},
        // A line longer than a block is read on to its end.
        {"aaaaaaaaaa\nb\n", 4, {"aaaaaaaaaa\n", "b\n"}},
        {"x\naaaaaaaaaa\nb", 4, {"x\n", "aaaaaaaaaa\n", "b"}},
        // The last line may lack its line feed; CR LF stays as it is.
        {"a\r\nb", 3, {"a\r\n", "b"}},
        {"\n\n\n\n\n", 2, {"\n\n", "\n\n", "\n"}},
    };
    for (const example& e : examples)
        EXPECT_EQ(blocks_of(e.text, e.size), e.blocks) << '"' << e.text << "\" in blocks of " << e.size;
}

} // namespace
