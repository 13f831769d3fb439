#include "pedtable/table_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>

#include "dbase/dbf_table.h"
#include "support/file_handle.h"

table_records::table_records(dbf_table& table) : table_(table), ready_(table.go_to_record(1) != 0)
{
}

bool table_records::any_beyond_ascii(std::span<const char> bytes)
{
    // Eight bytes at a time: the scan would otherwise cost a tenth of a record.
    constexpr uint64_t high_bits = 0x8080808080808080u;
    uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    for (; i < bytes.size(); ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return (high & high_bits) != 0;
}

bool table_records::put(std::span<const char> record)
{
    beyond_ascii_ = beyond_ascii_ || any_beyond_ascii(record);
    std::FILE* f = table_.data_file().stream();
    if (std::fwrite(record.data(), 1, record.size(), f) != record.size())
        return false;
    ++count_;
    return true;
}

bool table_records::put_many(std::span<const char> records, int32_t count, bool beyond_ascii)
{
    beyond_ascii_ = beyond_ascii_ || beyond_ascii;
    std::FILE* f = table_.data_file().stream();
    // Pieces smaller than the stream's buffer fill and flush it at the same
    // bytes as one record at a time, so a failing write leaves the same
    // bytes written; one large write would bypass the buffer.
    const std::size_t buffer = __fbufsize(f);
    const std::size_t piece = buffer >= 2 ? buffer / 2 : 1;
    for (std::size_t at = 0; at < records.size(); at += piece) {
        const std::size_t n = std::min(piece, records.size() - at);
        if (std::fwrite(records.data() + at, 1, n, f) != n)
            return false;
    }
    count_ += count;
    return true;
}
