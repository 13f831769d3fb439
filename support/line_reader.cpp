/*
 * Cuts a stream into lines inside one reused block. next searches the unread bytes for a line end
 * and calls fill when they hold none; take hands out the line and moves the start of the unread
 * bytes past it. The search offsets count from that start, so they stay right when fill moves the
 * bytes, and a long line is not searched from its beginning after each fill.
 */
#include "support/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace {

constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr std::size_t mark_size = sizeof byte_order_mark - 1;

// An offset counted from the unread bytes, after `taken` of them went.
std::size_t after_taking(std::size_t offset, std::size_t taken)
{
    return offset > taken ? offset - taken : 0;
}

} // namespace

// The block has at least one byte because fill grows it by doubling, and twice zero is still zero.
line_reader::line_reader(std::FILE* stream, std::size_t block_size)
    : stream_(stream), block_(std::max<std::size_t>(block_size, 1))
{
    // A pipe cannot tell where it stands; it is read from its start.
    at_start_ = stream_ != nullptr && ftello(stream_) <= 0;
}

void line_reader::skip_byte_order_mark()
{
    at_start_ = false;
    // One read may give fewer than three bytes, so reading repeats until the mark could fit or the
    // stream ends.
    while (end_ - begin_ < mark_size && !at_end_ && fill()) {
    }
    if (end_ - begin_ >= mark_size && std::memcmp(block_.data() + begin_, byte_order_mark, mark_size) == 0) {
        begin_ += mark_size;
        // The mark belongs to no line but is counted, so that consumed() agrees with the place in
        // the stream.
        consumed_ += static_cast<int64_t>(mark_size);
    }
}

bool line_reader::next(std::span<char>& line)
{
    if (at_start_)
        skip_byte_order_mark();
    for (;;) {
        const char* start = block_.data() + begin_;
        const std::size_t unread = end_ - begin_;
        if (lf_ == npos && searched_ < unread) {
            const void* lf = std::memchr(start + searched_, '\n', unread - searched_);
            if (lf != nullptr)
                lf_ = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            else
                searched_ = unread;
        }
        // A carriage return before the next line feed ends the line there.
        const std::size_t stop = lf_ == npos ? unread : lf_;
        if (cr_searched_ < stop) {
            const void* found = std::memchr(start + cr_searched_, '\r', stop - cr_searched_);
            if (found != nullptr) {
                const auto cr = static_cast<std::size_t>(static_cast<const char*>(found) - start);
                // For "ab\r\ncd" cr is 2 and lf_ is 3, so four bytes are taken and the line reads
                // "ab\n".
                if (cr + 1 == lf_) {
                    line = take(lf_ + 1, 2);
                    return true;
                }
                // Whether a line feed follows the last byte read is not known yet.
                cr_searched_ = cr;
                // cr_searched_ stops at this byte, so the next pass finds the same carriage return
                // and can pair it with a line feed just read.
                if (cr + 1 == unread && !at_end_ && fill())
                    continue;
                line = take(cr + 1, 1);
                return true;
            }
            cr_searched_ = stop;
        }
        if (lf_ != npos) {
            line = take(lf_ + 1, 1);
            return true;
        }
        if (!at_end_ && fill())
            continue;
        // The last line may lack its line feed, but not one cut by an error.
        if (unread == 0 || failed())
            return false;
        line = take(unread, 0);
        return true;
    }
}

std::span<char> line_reader::take(std::size_t length, std::size_t ending)
{
    std::span<char> line(block_.data() + begin_, length);
    begin_ += length;
    consumed_ += static_cast<int64_t>(length);
    // A line ended by a lone carriage return leaves a later line feed known: in "a\rb\n" taking 2
    // bytes moves lf_ from 3 to 1.
    lf_ = lf_ != npos && lf_ >= length ? lf_ - length : npos;
    searched_ = after_taking(searched_, length);
    cr_searched_ = after_taking(cr_searched_, length);
    ++line_number_;
    if (ending == 2) {
        line[length - 2] = '\n';
        line = line.first(length - 1);
    } else if (ending == 1) {
        line[length - 1] = '\n';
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
    if (stream_ == nullptr) {
        at_end_ = true;
        return false;
    }
    // Cleared so that an old value is not taken for this failure; EIO stands in when the read sets
    // none.
    errno = 0;
    std::size_t got = std::fread(block_.data() + end_, 1, block_.size() - end_, stream_);
    if (std::ferror(stream_))
        errno_ = errno != 0 ? errno : EIO;
    end_ += got;
    at_end_ = got == 0 || errno_ != 0;
    return got > 0;
}

bool line_reader::rewind()
{
    begin_ = end_ = searched_ = cr_searched_ = 0;
    consumed_ = 0;
    lf_ = npos;
    line_number_ = 0;
    at_end_ = false;
    errno_ = 0;
    at_start_ = true;
    if (stream_ == nullptr || std::fseek(stream_, 0, SEEK_SET) != 0)
        return false;
    std::clearerr(stream_);
    return true;
}
