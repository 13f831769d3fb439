/*
 * Keeps texts of varying length in a file of 512-byte blocks and finds them again by block number.
 * The constructor takes the next free block from block 0, or writes that block into an empty file.
 * save_text either rewrites in place or hands over to append_text; both go through write_at, which
 * seeks for itself. Texts start at block 1 or later, so 0 can stand for an empty text or a
 * failure.
 */
#include "dbase/dbt_memo.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "support/file_handle.h"

namespace {

constexpr char end_mark[2] = {0x1A, 0x1A};

} // namespace

dbt_memo::dbt_memo(file_handle& file) : file_(file)
{
    std::FILE* f = file_.stream();
    if (f == nullptr || fseeko(f, 0, SEEK_END) != 0)
        return;
    if (ftello(f) == 0) {
        std::string block0(static_cast<std::size_t>(block_size), ' ');
        next_free_block_ = 1;
        // Stored low byte first, so the number 1 becomes 01 00 00 00 ahead of the blanks.
        for (int i = 0; i < 4; ++i)
            block0[static_cast<std::size_t>(i)] = static_cast<char>(i == 0 ? 1 : 0);
        write_at(0, block0, false);
        return;
    }
    uint8_t bytes[4] = {};
    if (fseeko(f, 0, SEEK_SET) != 0 || std::fread(bytes, 1, 4, f) != 4)
        return;
    next_free_block_ = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | bytes[1] << 8 | bytes[2] << 16 |
                                            static_cast<uint32_t>(bytes[3]) << 24);
    fseeko(f, static_cast<off_t>(next_free_block_ * block_size), SEEK_SET);
}

int64_t dbt_memo::blocks_for(std::size_t length)
{
    // Rounds the length plus two end marks up to whole blocks: 510 characters give 511 / 512 + 1 =
    // 1, 511 give 2, and an empty text still takes 1.
    return static_cast<int64_t>((length + 2 - 1) / block_size + 1);
}

bool dbt_memo::write_at(int64_t position, std::string_view text, bool pad)
{
    std::FILE* f = file_.stream();
    if (f == nullptr || position < 0 || fseeko(f, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
        return false;
    if (pad) {
        if (std::fwrite(end_mark, 1, 2, f) != 2)
            return false;
        // The filler up to the block's end is NUL bytes.
        int64_t used = static_cast<int64_t>(text.size()) + 2;
        // Starts at the bytes used in the last block; 0 means the marks ended exactly on a block
        // boundary and no filler is due.
        for (int64_t k = used % block_size; k != 0 && k < block_size; ++k)
            if (std::fputc(0, f) == EOF)
                return false;
    }
    return std::fflush(f) == 0;
}

bool dbt_memo::write_next_free_block()
{
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(next_free_block_) >> (8 * i));
    return write_at(0, std::string_view(bytes, 4), false);
}

int32_t dbt_memo::append_text(std::string_view text)
{
    std::FILE* f = file_.stream();
    if (f == nullptr || fseeko(f, 0, SEEK_END) != 0)
        return 0;
    // Normally the end of the file is the next free block; should block 0
    // lag behind the file, the text still goes after everything stored.
    int64_t end_block = (ftello(f) + block_size - 1) / block_size;
    int64_t block = std::max<int64_t>(next_free_block_, end_block);
    int64_t after = block + blocks_for(text.size());
    // Tested before the write, so next_free_block_ cannot overflow; it moves on only once the text
    // is stored.
    if (after > INT32_MAX || !write_at(block * block_size, text, true))
        return 0;
    next_free_block_ = static_cast<int32_t>(after);
    write_next_free_block();
    return static_cast<int32_t>(block);
}

std::optional<std::string> dbt_memo::read_text(int32_t block)
{
    std::FILE* f = file_.stream();
    if (f == nullptr || block < 0 || fseeko(f, static_cast<off_t>(block * block_size), SEEK_SET) != 0)
        return std::nullopt;
    try {
        std::string text;
        // An int, so that EOF stays distinct from a stored 0xFF byte.
        int c;
        while ((c = std::fgetc(f)) != EOF && c != 0x1A)
            text.push_back(static_cast<char>(c));
        return text;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

int32_t dbt_memo::save_text(int32_t block, std::size_t earlier_length, std::string_view text)
{
    if (text.empty())
        return 0;
    // Compared in blocks, not characters: an earlier text of 100 characters can grow to 510 in
    // place, while 511 need a second block.
    if (block > 0 && blocks_for(text.size()) <= blocks_for(earlier_length))
        return write_at(block * block_size, text, true) ? block : 0;
    return append_text(text);
}
