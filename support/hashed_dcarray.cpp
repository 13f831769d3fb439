/*
 * Finds elements by name through a hash index, which find() rebuilds when it is stale. keys_ holds
 * each key with its element's position, and slots_ is an open-addressed table of places in keys_,
 * stored plus one so that 0 marks a free slot. When the index cannot be built, find() falls back
 * on the linear search of dcarray. Stored positions go wrong once elements move or are removed, so
 * invalidate_index() must follow such changes.
 */
#include "support/hashed_dcarray.h"
#include "support/ascii.h"

#include <algorithm>
#include <functional>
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
    // The arrays keep their room for the next build.
    if (keys_.empty())
        return;
    keys_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
}

void hashed_dcarray::invalidate_index()
{
    empty_index();
    index_stale_ = 1;
    index_unusable_ = 0;
}

void hashed_dcarray::spread_keys(std::size_t slots)
{
    slots_.assign(slots, 0);
    const std::size_t mask = slots - 1;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        std::size_t at = keys_[k].hash & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = static_cast<int32_t>(k + 1);
    }
}

// Doubles the table before it gets more than half full: 16 slots hold 8 keys, and the ninth makes
// 32. The mask needs a power of two, and the free slots end every probe. A key already present
// gives false.
bool hashed_dcarray::insert(int32_t index, std::string key)
{
    if (slots_.size() < 2 * (keys_.size() + 1))
        spread_keys(std::max<std::size_t>(16, 2 * slots_.size()));
    const std::size_t hash = std::hash<std::string>{}(key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (; slots_[at] != 0; at = (at + 1) & mask) {
        const key_entry& held = keys_[static_cast<std::size_t>(slots_[at] - 1)];
        if (held.hash == hash && held.key == key)
            return false;
    }
    keys_.push_back({hash, std::move(key), index});
    slots_[at] = static_cast<int32_t>(keys_.size());
    return true;
}

void hashed_dcarray::rebuild()
{
    index_stale_ = 0;
    // Set before the work so that each early return leaves the linear search in force.
    index_unusable_ = 1;
    empty_index();
    try {
        keys_.reserve(static_cast<std::size_t>(count()));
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
    // A repeated or missing name, or lack of memory, leaves the decision to a rebuild at the next
    // find().
    index_stale_ = 1;
}

int32_t hashed_dcarray::find(std::string_view name)
{
    if (index_stale_)
        rebuild();
    if (index_unusable_)
        return dcarray::find(name);
    // With no slots, the mask below would wrap round.
    if (slots_.empty())
        return -1;
    std::string_view key = name;
    if (!case_sensitive()) {
        upper_.assign(name);
        for (char& c : upper_)
            c = ascii_upper(c);
        key = upper_;
    }
    // The standard gives a string_view the same hash as a string of equal text, so this matches
    // what insert() stored.
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask; slots_[at] != 0; at = (at + 1) & mask) {
        const key_entry& held = keys_[static_cast<std::size_t>(slots_[at] - 1)];
        if (held.hash == hash && held.key == key)
            return held.index;
    }
    return -1;
}
