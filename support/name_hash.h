#pragma once
// The shift-xor hash of names shared by the name indexes; each takes as
// many low bits as it has buckets.

#include <cstdint>
#include <string_view>

// h = (h << 1) ^ c over the bytes, each taken as a signed byte widened to
// 16 bits, so a byte above 127 sets the high bits.
inline uint16_t shift_xor_hash(std::string_view name)
{
    uint16_t h = 0;
    for (char c : name)
        h = static_cast<uint16_t>((h << 1) ^
                                  static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c))));
    return h;
}
