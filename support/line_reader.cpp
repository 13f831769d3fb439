#include "support/line_reader.h"

#include <algorithm>
#include <cstring>

line_reader::line_reader(std::FILE* stream, std::size_t block_size)
    : stream_(stream), block_(std::max<std::size_t>(block_size, 1))
{
}

bool line_reader::next(std::span<char>& line)
{
    for (;;) {
        const char* start = block_.data() + begin_;
        const std::size_t unread = end_ - begin_;
        const void* lf = std::memchr(start + searched_, '\n', unread - searched_);
        if (lf != nullptr) {
            line = take(static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1);
            return true;
        }
        searched_ = unread;
        if (!at_end_ && fill())
            continue;
        // The last line may lack its line feed.
        if (unread == 0)
            return false;
        line = take(unread);
        return true;
    }
}

std::span<char> line_reader::take(std::size_t length)
{
    std::span<char> line(block_.data() + begin_, length);
    begin_ += length;
    searched_ = 0;
    ++line_number_;
    if (length >= 2 && line[length - 1] == '\n' && line[length - 2] == '\r') {
        line[length - 2] = '\n';
        line = line.first(length - 1);
    }
    return line;
}

bool line_reader::fill()
{
    if (begin_ > 0) {
        std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == block_.size())
        block_.resize(block_.size() * 2);
    std::size_t got = stream_ == nullptr ? 0 : std::fread(block_.data() + end_, 1, block_.size() - end_, stream_);
    end_ += got;
    at_end_ = got == 0;
    return got > 0;
}

bool line_reader::rewind()
{
    begin_ = end_ = searched_ = 0;
    line_number_ = 0;
    at_end_ = false;
    if (stream_ == nullptr || std::fseek(stream_, 0, SEEK_SET) != 0)
        return false;
    std::clearerr(stream_);
    return true;
}
