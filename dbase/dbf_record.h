#pragma once
// One record of a table: the deletion flag and the fields' bytes, laid out
// as the table's fields say.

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
    // outside the record. 0 for an index the table does not have.
    int16_t set_field_at(int32_t field_index, std::string_view value);
    // The stored bytes of a field (as far as they lie inside the record).
    std::string_view field_text(int32_t field_index) const;

    uint8_t deletion_flag() const { return deletion_flag_; }
    void set_deletion_flag(uint8_t flag) { deletion_flag_ = flag; }
    std::span<const char> data() const { return data_; }
    std::span<char> data() { return data_; }
    dbf_table& table() const { return table_; }

private:
    // Where a field lies in the data, cut to the record; taken from the
    // table's fields when the record is made.
    struct place {
        std::size_t start;
        std::size_t length;
    };

    uint8_t deletion_flag_ = ' ';
    std::vector<char> data_;
    dbf_table& table_;
    std::vector<place> places_;
};
