#pragma once
// A file of items that fetches an element by name without reading the file
// from the start each time: the first lookup reads the whole file once and
// records where each named element starts.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_handle.h"
#include "support/item.h"

class hasher : public file_handle {
public:
    static constexpr int bucket_count = 1024;

    hasher() = default;
    ~hasher() override = default;

    // Reads the element named `name` (compared byte for byte) into
    // `element`. On the first call on an open file, builds the index with
    // `element`; it is built once for the life of the hasher, so later
    // changes to the file are not seen. A build stopped by a duplicate name
    // (reported, code 1) or by an element that does not read keeps the
    // entries made before it. 1 when found and read from its position;
    // 0 otherwise. Without an open stream, 0 and nothing is built.
    int16_t lookup(std::string_view name, item& element);

    bool has_index() const { return index_ != nullptr; }
    // Number of names in the index; 0 before it is built.
    std::size_t entry_count() const;

    static int bucket_of(std::string_view name);

private:
    struct entry {
        int64_t position;
        // Lines before the position, for messages that name a line.
        int64_t lines_before;
        std::string name;
    };
    using index = std::array<std::vector<entry>, bucket_count>;

    void build_index(item& element);
    const entry* find(std::string_view name) const;

    std::unique_ptr<index> index_;
};
