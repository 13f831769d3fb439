#pragma once
// The lines of a stream, read through one large block: no call, copy or
// allocation per line. The rules are those of file_handle::read_line: whole
// lines of any length; a line feed, a carriage return and line feed, or a
// carriage return alone ends a line and reads as "\n"; a UTF-8 byte-order
// mark at the start of the file is dropped.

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
    // False at the end of the stream and after a read error; failed() tells
    // them apart. A line cut by the error is not given. Throws
    // std::bad_alloc when a line outgrows memory.
    bool next(std::span<char>& line);
    // Starts again at the start of the stream; false when the stream cannot
    // be positioned there, such as a pipe.
    bool rewind();
    // Bytes of the stream taken by the lines returned so far, counted as
    // they stand in the stream (a dropped carriage return included), from
    // where the reader started or was last rewound.
    int64_t consumed() const { return consumed_; }
    // The number of the line that next() gave last, from 1; 0 before the
    // first.
    std::int64_t line_number() const { return line_number_; }

    bool failed() const { return errno_ != 0; }
    // The system's error number of the failed read; 0 when none failed.
    int error_number() const { return errno_; }

private:
    // Keeps the unread bytes, moved to the front, and reads more behind
    // them; false when the stream gave nothing more.
    bool fill();
    // The line of the first `length` unread bytes, whose last `ending`
    // bytes are its line end; the line's last byte becomes a line feed.
    std::span<char> take(std::size_t length, std::size_t ending);
    void skip_byte_order_mark();

    std::FILE* stream_;
    std::vector<char> block_;
    // The unread bytes are block_[begin_, end_). The first `searched_` of
    // them hold no line feed, and the first `cr_searched_` no carriage
    // return; `lf_`, when not npos, is where the next line feed stands.
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t searched_ = 0;
    std::size_t cr_searched_ = 0;
    std::size_t lf_ = npos;
    bool at_end_ = false;
    bool at_start_ = false;
    int errno_ = 0;
    int64_t consumed_ = 0;
    std::int64_t line_number_ = 0;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};
