#pragma once
// One record of a table: the deletion flag and the fields' bytes, laid out
// as the table's fields say.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class dbf_table;

class dbf_record {
public:
    // Record length - 1 data bytes, blanked.
    explicit dbf_record(dbf_table& table);

    // Deletion flag and every data byte become spaces.
    void blank();
    // Stores a value by field name (letter case ignored); 0 when the table
    // has no such field.
    int16_t set_field(std::string_view field_name, std::string_view value);
    // Stores a value, cut to the field, line feeds as spaces; never writes
    // outside the record. 0 for an index the table does not have. Inline:
    // a converter sets a dozen fields of every record.
    int16_t set_field_at(int32_t field_index, std::string_view value)
    {
        if (field_index < 0 || static_cast<std::size_t>(field_index) >= places_.size())
            return 0;
        const place& p = places_[static_cast<std::size_t>(field_index)];
        const std::size_t n = std::min(value.size(), p.length);
        char* target = bytes_.data() + p.start;
        for (std::size_t i = 0; i < n; ++i)
            target[i] = value[i] == '\n' ? ' ' : value[i];
        return 1;
    }
    // The stored bytes of a field (as far as they lie inside the record).
    std::string_view field_text(int32_t field_index) const;

    uint8_t deletion_flag() const { return static_cast<uint8_t>(bytes_[0]); }
    void set_deletion_flag(uint8_t flag) { bytes_[0] = static_cast<char>(flag); }
    // The fields' bytes, after the deletion flag.
    std::span<const char> data() const { return std::span<const char>(bytes_).subspan(1); }
    std::span<char> data() { return std::span<char>(bytes_).subspan(1); }
    // The record as it stands in the file: the deletion flag, then the data.
    std::span<const char> bytes() const { return bytes_; }
    dbf_table& table() const { return table_; }

private:
    // Where a field lies in the record's bytes, cut to the record; taken
    // from the table's fields when the record is made.
    struct place {
        std::size_t start;
        std::size_t length;
    };

    // The deletion flag, then the data, so a record is written at once.
    std::vector<char> bytes_;
    dbf_table& table_;
    std::vector<place> places_;
};
