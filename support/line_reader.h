#pragma once
// The lines of a stream, read through one large block: no call, copy or
// allocation per line. The rules are those of file_handle::read_line: whole
// lines of any length, the line feed kept, a carriage return right before
// it dropped.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

class line_reader {
public:
    static constexpr std::size_t default_block_size = std::size_t{1} << 18;

    // Reads `stream` from where it stands; the stream stays the caller's.
    // The block grows only for a line longer than itself.
    explicit line_reader(std::FILE* stream, std::size_t block_size = default_block_size);

    // The next line, valid until the next call and the caller's to change.
    // False at the end of the stream. Throws std::bad_alloc when a line
    // outgrows memory.
    bool next(std::span<char>& line);
    // Starts again at the start of the stream; false when the stream cannot
    // be positioned there, such as a pipe.
    bool rewind();
    // The number of the line that next() gave last, from 1; 0 before the
    // first.
    std::int64_t line_number() const { return line_number_; }

private:
    // Keeps the unread bytes, moved to the front, and reads more behind
    // them; false when the stream gave nothing more.
    bool fill();
    std::span<char> take(std::size_t length);

    std::FILE* stream_;
    std::vector<char> block_;
    // The unread bytes are block_[begin_, end_); the first `searched_` of
    // them hold no line feed.
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t searched_ = 0;
    bool at_end_ = false;
    std::int64_t line_number_ = 0;
};
