#pragma once
// One field descriptor of a dBASE table, kept as its 32-byte file image.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/item.h"

class dbf_field : public item {
public:
    static constexpr std::size_t descriptor_size = 32;
    static constexpr std::size_t name_size = 11;
    static constexpr std::size_t reserved_size = 14;
    using image = std::array<uint8_t, descriptor_size>;

    // An empty descriptor: all bytes zero.
    dbf_field() = default;
    // The name is stored as given, cut to 10 characters so that a NUL ends
    // it; `reserved` of none gives zero reserved bytes.
    dbf_field(std::string_view field_name, char type, uint8_t length, uint32_t displacement, uint8_t decimal_count,
              const uint8_t* reserved = nullptr);
    explicit dbf_field(const image& descriptor) : descriptor_(descriptor) {}

    // The name bytes up to the first NUL (at most 11).
    std::optional<std::string_view> name() const override { return name_text(); }
    std::string_view name_text() const;

    char type() const { return static_cast<char>(descriptor_[11]); }
    const char& type_byte() const { return reinterpret_cast<const char&>(descriptor_[11]); }
    uint32_t displacement() const;
    void set_displacement(uint32_t displacement);
    uint8_t length() const { return descriptor_[16]; }
    uint8_t decimal_count() const { return descriptor_[17]; }

    const image& descriptor() const { return descriptor_; }
    image& descriptor() { return descriptor_; }

private:
    image descriptor_{};
};
