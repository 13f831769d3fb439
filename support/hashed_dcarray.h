#pragma once
// A dcarray that also keeps a 256-bucket index of its elements' names.

#include <array>
#include <string>
#include <unordered_map>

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
    std::string key_of(std::string_view name) const;
    bool insert(int32_t index, std::string key);
    void rebuild();
    void empty_index();

    // Within a bucket the keys are hashed again, so that a pedigree of a
    // million persons, whose keys crowd a few buckets, is still found in
    // constant time.
    std::array<std::unordered_map<std::string, int32_t>, 256> buckets_;
    int16_t index_stale_ = 1;
    int16_t index_unusable_ = 0;
};
