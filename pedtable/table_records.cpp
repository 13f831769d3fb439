/*
 * Appends records through the table's own stream and notes bytes outside ASCII as they pass. The
 * position is set once, in the constructor, so ready() is to be checked before the first put.
 */
#include "pedtable/table_records.h"

#include <cstdio>
#include <cstring>

#include "dbase/dbf_table.h"
#include "support/file_handle.h"

table_records::table_records(dbf_table& table) : table_(table), ready_(table.go_to_record(1) != 0)
{
}

bool table_records::put(std::span<const char> record)
{
    // Eight bytes at a time: the scan would otherwise cost a tenth of a record.
    constexpr uint64_t high_bits = 0x8080808080808080u;
    // OR keeps every high bit met, so one test serves the whole record.
    uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= record.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, record.data() + i, 8);
        high |= word;
    }
    // A record of 20 bytes leaves its last four to this loop.
    for (; i < record.size(); ++i)
        high |= static_cast<unsigned char>(record[i]);
    beyond_ascii_ = beyond_ascii_ || (high & high_bits) != 0;
    std::FILE* f = table_.data_file().stream();
    if (std::fwrite(record.data(), 1, record.size(), f) != record.size())
        return false;
    ++count_;
    return true;
}
