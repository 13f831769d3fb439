#pragma once
// A stream cut into blocks of whole lines, so that each block can be taken
// apart on its own. The lines are those of the line reader: a line feed, a
// carriage return and line feed, or a carriage return alone ends a line,
// and a UTF-8 byte-order mark at the start of the stream is dropped. Every
// block but the last ends right after a line end.

#include <algorithm>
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
    // Drops the first `n` bytes.
    void drop_front(std::size_t n)
    {
        std::copy(data_.begin() + static_cast<std::ptrdiff_t>(n),
                  data_.begin() + static_cast<std::ptrdiff_t>(size_), data_.begin());
        size_ -= n;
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

    // The next block: the lines that end within the next `block_size`
    // bytes of the stream, or the one line that reaches beyond them. False
    // at the end of the stream. After a read error, the block holds the
    // whole lines read before it (perhaps none), error_number() tells the
    // error, and no block follows.
    bool next(byte_buffer& block);
    // The system's error number of a failed read; 0 when none failed.
    int error_number() const { return errno_; }

private:
    // Appends what one read gives; false when it gave nothing.
    bool read_more(byte_buffer& block);
    // Drops a byte-order mark at the start of the stream, reading on while
    // the block is shorter than one; `more` and the result say whether the
    // last read gave anything.
    bool skip_byte_order_mark(byte_buffer& block, bool more);

    std::FILE* stream_;
    std::size_t block_size_;
    // The start of a line read with the block before; empty at the end.
    std::vector<char> carry_;
    bool at_start_;
    bool at_end_ = false;
    int errno_ = 0;
};
