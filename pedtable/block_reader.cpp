#include "pedtable/block_reader.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace {

constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr std::size_t mark_size = sizeof byte_order_mark - 1;

// Where the last whole line of text[0, size) ends, looking back no further
// than `from`; 0 when none does. A carriage return at the very end may yet
// be followed by a line feed, unless `final`.
std::size_t last_line_end(const char* text, std::size_t from, std::size_t size, bool final)
{
    if (size == 0)
        return 0;
    if (text[size - 1] == '\n' || (final && text[size - 1] == '\r'))
        return size;
    for (std::size_t i = size - 1; i > from; --i)
        if (text[i - 1] == '\n' || text[i - 1] == '\r')
            return i;
    return 0;
}

} // namespace

block_reader::block_reader(std::FILE* stream, std::size_t block_size)
    : stream_(stream), block_size_(std::max<std::size_t>(block_size, 1)), at_start_(ftello(stream) <= 0)
{
}

bool block_reader::read_more(byte_buffer& block)
{
    // A short read is not yet the end: only a read that gives nothing, or
    // fails, is.
    std::size_t wanted = block_size_;
    while (wanted > 0) {
        char* into = block.extend(wanted);
        errno = 0;
        std::size_t got = std::fread(into, 1, wanted, stream_);
        block.resize(block.size() - (wanted - got));
        if (std::ferror(stream_)) {
            errno_ = errno != 0 ? errno : EIO;
            return false;
        }
        if (got == 0)
            return wanted != block_size_;
        wanted -= got;
    }
    return true;
}

bool block_reader::skip_byte_order_mark(byte_buffer& block, bool more)
{
    at_start_ = false;
    while (block.size() < mark_size && more)
        more = read_more(block);
    if (block.size() >= mark_size && std::memcmp(block.bytes().data(), byte_order_mark, mark_size) == 0)
        block.drop_front(mark_size);
    return more;
}

bool block_reader::next(byte_buffer& block)
{
    block.clear();
    if (at_end_)
        return false;
    if (!carry_.empty())
        std::memcpy(block.extend(carry_.size()), carry_.data(), carry_.size());
    carry_.clear();
    std::size_t searched = 0;
    for (;;) {
        bool more = read_more(block);
        if (at_start_)
            more = skip_byte_order_mark(block, more);
        if (errno_ != 0) {
            // The line that the error cut is not given.
            at_end_ = true;
            block.resize(last_line_end(block.bytes().data(), 0, block.size(), true));
            return true;
        }
        if (!more) {
            at_end_ = true;
            // The last line may lack its line end.
            return block.size() != 0;
        }
        std::size_t end = last_line_end(block.bytes().data(), searched, block.size(), false);
        if (end != 0) {
            std::span<char> text = block.bytes();
            carry_.assign(text.begin() + static_cast<std::ptrdiff_t>(end), text.end());
            block.resize(end);
            return true;
        }
        // One line longer than a block: read on to its end.
        searched = block.size() > 0 ? block.size() - 1 : 0;
    }
}
