#include "support/ascii.h"
#include "support/hashed_dcarray.h"

#include <new>

#include "support/name_hash.h"

int hashed_dcarray::bucket_of(std::string_view key)
{
    return shift_xor_hash(key) & 255;
}

std::string hashed_dcarray::key_of(std::string_view name) const
{
    return case_sensitive() ? std::string(name) : ascii_upper(name);
}

void hashed_dcarray::empty_index()
{
    // Clearing a table that is empty already still wipes its bucket array.
    if (!index_.empty())
        index_.clear();
}

void hashed_dcarray::invalidate_index()
{
    empty_index();
    index_stale_ = 1;
    index_unusable_ = 0;
}

bool hashed_dcarray::insert(int32_t index, std::string key)
{
    return index_.try_emplace(std::move(key), index).second;
}

void hashed_dcarray::rebuild()
{
    index_stale_ = 0;
    index_unusable_ = 1;
    empty_index();
    try {
        for (int32_t i = 0; i < count(); ++i) {
            const item* e = element(i);
            auto n = e ? e->name() : std::nullopt;
            // An element without a name cannot be indexed; search linearly.
            if (!n || !insert(i, key_of(*n))) {
                empty_index();
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        empty_index();
        return;
    }
    index_unusable_ = 0;
}

void hashed_dcarray::index_element(int32_t i)
{
    if (index_stale_ || index_unusable_)
        return;
    const item* e = element(i);
    auto n = e ? e->name() : std::nullopt;
    try {
        if (n && insert(i, key_of(*n)))
            return;
    } catch (const std::bad_alloc&) {
    }
    index_stale_ = 1;
}

int32_t hashed_dcarray::find(std::string_view name)
{
    if (index_stale_)
        rebuild();
    if (index_unusable_)
        return dcarray::find(name);
    std::string key = key_of(name);
    auto found = index_.find(key);
    return found == index_.end() ? -1 : found->second;
}
