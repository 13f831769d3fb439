#pragma once
// A dcarray that also keeps an index of its elements' names.

#include <string>
#include <vector>

#include "support/dcarray.h"

class hashed_dcarray : public dcarray {
public:
    explicit hashed_dcarray(int32_t size) : dcarray(size) {}

    int32_t find(std::string_view name) override;

    // Empties the index; the next find rebuilds it. Whoever changes the
    // array calls this.
    void invalidate_index();
    // The index must be rebuilt before the next find.
    void mark_index_stale() { index_stale_ = 1; }
    // Enters element i into a built index instead of rebuilding it all;
    // marks the index stale when that cannot be done.
    void index_element(int32_t i);

    bool index_stale() const { return index_stale_ != 0; }
    bool index_unusable() const { return index_unusable_ != 0; }

    // Bucket of a key: shift-xor of its bytes taken as signed.
    static int bucket_of(std::string_view key);

private:
    struct key_entry {
        std::size_t hash;
        std::string key;
        int32_t index;
    };

    std::string key_of(std::string_view name) const;
    bool insert(int32_t index, std::string key);
    void rebuild();
    void empty_index();
    void spread_keys(std::size_t slots);

    // One open-addressing table of every key: the keys of a pedigree of a
    // million persons crowd a few of the 256 buckets, and a small pedigree,
    // made and let go once per family, should pay for two arrays, not for
    // a node per person. `keys_` holds the keys in the order entered;
    // `slots_` (a power of two, at most half full) holds positions in
    // `keys_` plus one, 0 for a free slot.
    std::vector<key_entry> keys_;
    std::vector<int32_t> slots_;
    std::string upper_;
    int16_t index_stale_ = 1;
    int16_t index_unusable_ = 0;
};
