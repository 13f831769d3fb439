#include "pedtable/table_records.h"

#include <cstdio>

#include "dbase/dbf_table.h"
#include "support/file_handle.h"

table_records::table_records(dbf_table& table) : table_(table), ready_(table.go_to_record(1) != 0)
{
}

bool table_records::put(std::span<const char> record)
{
    unsigned char high = 0;
    for (char c : record)
        high |= static_cast<unsigned char>(c);
    beyond_ascii_ |= high & 0x80;
    std::FILE* f = table_.data_file().stream();
    if (std::fwrite(record.data(), 1, record.size(), f) != record.size())
        return false;
    ++count_;
    return true;
}
