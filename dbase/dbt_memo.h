#pragma once
// A dBASE memo file (.DBT): 512-byte blocks, block 0 holding the number of
// the next free block; each text ends with two 0x1A bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class file_handle;

class dbt_memo {
public:
    static constexpr int64_t block_size = 512;

    // On an empty file writes block 0; otherwise reads the next free block.
    explicit dbt_memo(file_handle& file);

    // Stores a text in new blocks; the number of its first block, or 0 when
    // it could not be written.
    int32_t append_text(std::string_view text);
    // The text from `block` up to the first 0x1A or the end of the file, or
    // none when the block cannot be reached or memory runs out.
    std::optional<std::string> read_text(int32_t block);
    // Saves an edited memo whose earlier text of `earlier_length` characters
    // starts at `block`: 0 for an empty text, the same block when the text
    // fits the earlier blocks (rewritten in place), else a new block.
    int32_t save_text(int32_t block, std::size_t earlier_length, std::string_view text);

    // Blocks that a text of this length occupies.
    static int64_t blocks_for(std::size_t length);
    int32_t next_free_block() const { return next_free_block_; }

private:
    bool write_next_free_block();
    bool write_at(int64_t position, std::string_view text, bool pad);

    file_handle& file_;
    int32_t next_free_block_ = 1;
};
