#pragma once
// The records of a table file, written one after the other from record 1.

#include <cstdint>
#include <span>

#include "pedtable/record_sink.h"

class dbf_table;

class table_records : public record_sink {
public:
    // Positions the table's file at record 1; `ready()` tells whether it could.
    explicit table_records(dbf_table& table);

    bool ready() const { return ready_; }
    bool put(std::span<const char> record) override;

    int32_t count() const { return count_; }
    // Whether a written byte lies outside ASCII (from 0x80).
    bool beyond_ascii() const { return beyond_ascii_; }

private:
    dbf_table& table_;
    bool ready_;
    int32_t count_ = 0;
    bool beyond_ascii_ = false;
};
