#include "pedtable/block_reader.h"

#include <algorithm>
#include <cstring>

block_reader::block_reader(std::FILE* stream, std::size_t block_size)
    : stream_(stream), block_size_(std::max<std::size_t>(block_size, 1))
{
}

bool block_reader::read_more(byte_buffer& block)
{
    // A short read is not yet the end: only a read that gives nothing is,
    // as for the line reader of the one pass.
    std::size_t wanted = block_size_;
    while (wanted > 0) {
        char* into = block.extend(wanted);
        std::size_t got = std::fread(into, 1, wanted, stream_);
        block.resize(block.size() - (wanted - got));
        if (got == 0)
            return wanted != block_size_;
        wanted -= got;
    }
    return true;
}

bool block_reader::next(byte_buffer& block)
{
    block.clear();
    if (!carry_.empty())
        std::memcpy(block.extend(carry_.size()), carry_.data(), carry_.size());
    carry_.clear();
    if (at_end_)
        return false;
    std::size_t searched = 0;
    for (;;) {
        if (!read_more(block)) {
            at_end_ = true;
            // The last line may lack its line feed.
            return block.size() != 0;
        }
        std::span<char> text = block.bytes();
        const void* found = ::memrchr(text.data() + searched, '\n', text.size() - searched);
        if (found != nullptr) {
            std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
            carry_.assign(text.begin() + static_cast<std::ptrdiff_t>(end), text.end());
            block.resize(end);
            return true;
        }
        // One line longer than a block: read on to its end.
        searched = text.size();
    }
}
