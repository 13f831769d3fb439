/*
 * Keeps every value of a field descriptor only in its 32-byte image, which the accessors encode
 * and decode at fixed offsets, so the image can be written to a file as it stands.
 */
#include "dbase/dbf_field.h"

#include <algorithm>
#include <cstring>

dbf_field::dbf_field(std::string_view field_name, char type, uint8_t length, uint32_t displacement,
                     uint8_t decimal_count, const uint8_t* reserved)
{
    // At most 10 of the 11 name bytes are filled; the rest stay zero from the member's
    // initializer.
    std::size_t n = std::min(field_name.size(), name_size - 1);
    std::memcpy(descriptor_.data(), field_name.data(), n);
    descriptor_[11] = static_cast<uint8_t>(type);
    set_displacement(displacement);
    descriptor_[16] = length;
    descriptor_[17] = decimal_count;
    if (reserved != nullptr)
        std::memcpy(descriptor_.data() + 18, reserved, reserved_size);
}

std::string_view dbf_field::name_text() const
{
    const char* bytes = reinterpret_cast<const char*>(descriptor_.data());
    const void* nul = std::memchr(bytes, 0, name_size);
    // An image taken from a file may use all 11 bytes and have no NUL.
    std::size_t n = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : name_size;
    return {bytes, n};
}

uint32_t dbf_field::displacement() const
{
    return static_cast<uint32_t>(descriptor_[12]) | static_cast<uint32_t>(descriptor_[13]) << 8 |
           static_cast<uint32_t>(descriptor_[14]) << 16 | static_cast<uint32_t>(descriptor_[15]) << 24;
}

void dbf_field::set_displacement(uint32_t displacement)
{
    // Lowest byte first, whatever the machine's order: 0x0102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        descriptor_[12 + i] = static_cast<uint8_t>(displacement >> (8 * i));
}
