#pragma once
// A stream cut into blocks of whole lines, so that each block can be taken
// apart on its own: every block but the last ends right after a line feed.

#include <cstddef>
#include <cstdio>
#include <span>
#include <vector>

// Bytes that keep their storage from one block to the next, so that a
// block costs no allocation once the buffers have grown.
class byte_buffer {
public:
    std::span<char> bytes() { return {data_.data(), size_}; }
    std::span<const char> bytes() const { return {data_.data(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    void resize(std::size_t size)
    {
        if (size > data_.size())
            data_.resize(std::max(size, 2 * data_.size()));
        size_ = size;
    }
    // Room for `more` bytes behind the used ones, which the caller fills.
    char* extend(std::size_t more)
    {
        std::size_t at = size_;
        resize(size_ + more);
        return data_.data() + at;
    }

private:
    std::vector<char> data_;
    std::size_t size_ = 0;
};

class block_reader {
public:
    // Reads `stream` from where it stands, `block_size` bytes at a time;
    // the stream stays the caller's.
    block_reader(std::FILE* stream, std::size_t block_size);

    // The next block: the lines that begin within the next `block_size`
    // bytes of the stream, the last of them read on to its line feed.
    // False at the end of the stream.
    bool next(byte_buffer& block);

private:
    // Appends what one read gives; false when it gave nothing.
    bool read_more(byte_buffer& block);

    std::FILE* stream_;
    std::size_t block_size_;
    // The start of a line read with the block before; empty at the end.
    std::vector<char> carry_;
    bool at_end_ = false;
};
