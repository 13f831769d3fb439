#pragma once
// Where the converter's records go, in order, one after the other.

#include <span>

class record_sink {
public:
    virtual ~record_sink() = default;
    // Appends the next record (deletion flag and data); false when it
    // could not be written, with errno set.
    virtual bool put(std::span<const char> record) = 0;
};
