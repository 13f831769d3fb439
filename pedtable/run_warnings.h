#pragma once
// Warnings of one conversion that change nothing it writes: sex codes that
// suggest the other layout, and values that the table has no field for.
// They are the reporter's notes, which inform but never fail a run.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pedtable/conversion_switches.h"

// The persons whose sex code is neither 1 nor 2, which is what a PPD file
// read as PED (or the reverse) gives.
class sex_code_tally {
public:
    void take(char code, std::string_view id)
    {
        if (code == '1' || code == '2')
            return;
        if (count_ == 0)
            first_.assign(id);
        ++count_;
    }
    // For a pass that writes every record again.
    void restart() { count_ = 0; }
    int64_t count() const { return count_; }
    // One note when there were such persons.
    void warn(const std::string& input_name, int16_t layout) const;

private:
    int64_t count_ = 0;
    std::string first_;
};

// Columns of an existing table that a person had a value for but the table
// lacks: one warning each, when the first value is dropped.
class missing_fields {
public:
    explicit missing_fields(std::string table_name) : table_(std::move(table_name)) {}

    // Column 0..3: ID, FATHER, MOTHER, SEX; 4 + i: PHEi.
    void dropped(std::size_t column)
    {
        if (!warned_[column]) {
            warned_[column] = 1;
            warn(column);
        }
    }
    static constexpr std::size_t fixed_columns = 4;

private:
    void warn(std::size_t column) const;

    std::string table_;
    std::array<uint8_t, fixed_columns + max_loci> warned_{};
};
