#pragma once
// Number conversions shared by the readers.

#include <cstdint>
#include <string_view>

// The decimal value of a text: leading white space, an optional sign, then
// digits up to the first other character; 0 when there are none. Values
// beyond 32 bits are held at the nearest limit instead of wrapping.
int32_t decimal_value(std::string_view text);
