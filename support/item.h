#pragma once
// Base class of everything kept in the library's lists and read from or
// written to files.

#include <cstdint>
#include <optional>
#include <string_view>

class file_handle;

class item {
public:
    virtual ~item() = default;
    // Key used to find the item in lists by name; none by default.
    virtual std::optional<std::string_view> name() const { return std::nullopt; }
    // Reads one item from the handle's stream; non-zero when one was read.
    virtual int16_t input(file_handle&) { return 0; }
    // Writes one item.
    virtual int16_t output(file_handle&) { return 0; }
};
