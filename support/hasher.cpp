/*
 * Fetches a named element from a stream by jumping to a position recorded earlier. lookup builds
 * the index when there is none, picks the entry from the name's bucket, seeks there and lets the
 * element read itself. The build reads through that same element, so a lookup that finds nothing
 * may still leave it changed.
 */
#include "support/hasher.h"

#include <sys/types.h>

#include <new>

#include "support/error_reporter.h"
#include "support/name_hash.h"

static_assert(sizeof(off_t) >= 8, "file positions must be 64-bit");

int hasher::bucket_of(std::string_view name)
{
    // The mask equals a remainder because bucket_count, 1024, is a power of two. For "AB" the hash
    // goes 65, then 130 ^ 66 = 192, so the bucket is 192.
    return shift_xor_hash(name) & (bucket_count - 1);
}

std::size_t hasher::entry_count() const
{
    std::size_t count = 0;
    if (index_)
        for (const auto& bucket : *index_)
            count += bucket.size();
    return count;
}

const hasher::entry* hasher::find(std::string_view name) const
{
    // index_ is dereferenced without a check, so callers make sure that it exists first.
    for (const entry& e : (*index_)[static_cast<std::size_t>(bucket_of(name))])
        if (e.name == name)
            return &e;
    return nullptr;
}

void hasher::build_index(item& element)
{
    static const char* const out_of_memory = "Out of memory in hasher::build_index()";
    try {
        index_ = std::make_unique<index>();
    } catch (const std::bad_alloc&) {
        // No index: this lookup fails and the next one tries again.
        reporter.report(report_code::out_of_memory, out_of_memory);
        return;
    }
    if (!seek(0)) {
        reporter.report(report_code::file_error, "Cannot seek in file %s\n", name_text());
        return;
    }
    // Both describe the start of the element about to be read, which is why they move on after its
    // entry is made.
    int64_t position = 0;
    int64_t lines_before = 0;
    while (element.input(*this) != 0) {
        if (auto name = element.name()) {
            if (find(*name) != nullptr) {
                // A name met twice has no error number of its own.
                reporter.report(report_code::conflicting_data, "hasher error %d\n(Maybe duplicate of %s)", 0,
                                std::string(*name).c_str());
                return;
            }
            try {
                (*index_)[static_cast<std::size_t>(bucket_of(*name))].push_back(
                    entry{position, lines_before, std::string(*name)});
            } catch (const std::bad_alloc&) {
                // The entries made so far stay the index, as after any early stop.
                reporter.report(report_code::out_of_memory, out_of_memory);
                return;
            }
        }
        int64_t next = ftello(stream());
        if (next < 0) {
            reporter.report(report_code::file_error, "Cannot seek in file %s\n", name_text());
            return;
        }
        // An element that consumed nothing would be read again for ever.
        if (next == position)
            return;
        position = next;
        lines_before = lines_read();
    }
}

int16_t hasher::lookup(std::string_view name, item& element)
{
    if (!is_open())
        return 0;
    if (!index_)
        build_index(element);
    if (!index_)
        return 0;
    const entry* e = find(name);
    if (e == nullptr)
        return 0;
    // The line count goes back together with the position, so that messages after the jump can
    // name the right line.
    if (!seek(e->position, e->lines_before))
        return 0;
    element.input(*this);
    return 1;
}
