#pragma once
// A dBASE table (.DBF) on an open file: its header, its fields, and record
// access by record number.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dbase/dbf_field_list.h"
#include "support/item.h"

class dbf_record;
class dbt_memo;
class file_handle;

class dbf_table : public item {
public:
    static constexpr std::size_t header_size = 32;
    static constexpr uint8_t terminator_byte = 0x0D;
    static constexpr std::size_t language_driver_offset = 29;
    // The language driver of Windows ANSI (code page 1252).
    static constexpr uint8_t windows_ansi_driver = 0x57;
    using header_image = std::array<uint8_t, header_size>;

    // Version byte as given, today's local date, no records, no fields.
    dbf_table(file_handle& data_file, uint8_t version, dbt_memo* memo_file);
    ~dbf_table() override = default;
    dbf_table(const dbf_table&) = delete;
    dbf_table& operator=(const dbf_table&) = delete;

    // Reads the header and field descriptors of the file; reports nothing.
    void read_header();
    // Appends a field (name upper-cased, cut to 10); the new field count.
    int16_t add_field(std::string_view field_name, char type, uint8_t length);
    // 1 when the whole header, terminator included, was written.
    int16_t write_header();

    int16_t go_to_record(int32_t record_number);
    // Record number 0 means the current record; on success the current
    // record moves on by one. Neither touches the header's record count.
    int16_t write_record(const dbf_record& record, int32_t record_number);
    int16_t read_record(dbf_record& record, int32_t record_number);

    // Writes the record count into bytes 4-7 of the file (and the image).
    int16_t write_record_count(int32_t count);
    // Writes the language-driver byte of the header (and the image).
    int16_t write_language_driver(uint8_t driver);
    // Cuts the file right after record `count`; 1 on success.
    int16_t truncate_after_record(int32_t count);
    // To be called when someone else has moved the file's position.
    void forget_position() { io_ = io_kind::unknown; }

    // What makes the header unusable (a file that ends inside its header, a
    // header length that ends inside the descriptors, a field past the
    // record, lengths too small for the fields), or none
    // when it holds together. An empty file holds together.
    std::optional<std::string> layout_problem() const;

    // The first field whose type a blank of spaces would make invalid
    // (anything but C, N, F, D, L and M), named with its type; none when
    // every field can be blanked.
    std::optional<std::string> unblankable_field() const;

    // The file position of record n (counted from 1), in 64 bits.
    int64_t record_position(int32_t record_number) const;

    void set_date(int year, int month, int day);

    const header_image& header() const { return header_; }
    uint8_t version() const { return header_[0]; }
    int32_t record_count() const;
    uint16_t header_length() const { return read_u16(8); }
    uint16_t record_length() const { return read_u16(10); }
    int16_t field_count() const { return field_count_; }
    int32_t current_record() const { return current_record_; }
    dbf_field_list& fields() { return fields_; }
    const dbf_field_list& fields() const { return fields_; }
    file_handle& data_file() const { return data_file_; }
    dbt_memo* memo_file() const { return memo_file_; }

private:
    enum class io_kind : uint8_t { unknown, positioned, reading, writing };

    uint16_t read_u16(std::size_t offset) const;
    void write_u16(std::size_t offset, uint16_t value);
    // Positions the file at record n for the coming kind of transfer; a
    // sequential transfer of the same kind costs no seek.
    int16_t position_at(int32_t record_number, io_kind next);

    header_image header_{};
    dbf_field_list fields_;
    uint8_t terminator_ = terminator_byte;
    file_handle& data_file_;
    dbt_memo* memo_file_;
    int16_t field_count_ = 0;
    int32_t current_record_ = 1;
    // The header length ended inside a descriptor when it was read.
    bool descriptors_cut_ = false;
    // The file's size when the header was read; -1 before or when unknown.
    int64_t size_read_ = -1;
    // Where the stream stands and what it did last, when known.
    int64_t io_position_ = 0;
    io_kind io_ = io_kind::unknown;
};
