#include "dbase/dbf_record.h"

#include <algorithm>

#include "dbase/dbf_table.h"

dbf_record::dbf_record(dbf_table& table)
    : data_(table.record_length() > 0 ? table.record_length() - 1u : 0u), table_(table)
{
    blank();
}

void dbf_record::blank()
{
    deletion_flag_ = ' ';
    std::fill(data_.begin(), data_.end(), ' ');
}

int16_t dbf_record::set_field(std::string_view field_name, std::string_view value)
{
    int32_t i = table_.fields().find(field_name);
    if (i < 0)
        return 0;
    return set_field_at(i, value);
}

std::span<char> dbf_record::field_span(int32_t field_index)
{
    const dbf_field& f = table_.fields().field(field_index);
    std::size_t start = std::min<std::size_t>(f.displacement(), data_.size());
    std::size_t n = std::min<std::size_t>(f.length(), data_.size() - start);
    return std::span<char>(data_).subspan(start, n);
}

int16_t dbf_record::set_field_at(int32_t field_index, std::string_view value)
{
    if (field_index < 0 || field_index >= table_.fields().count())
        return 0;
    std::span<char> target = field_span(field_index);
    std::size_t n = std::min(value.size(), target.size());
    for (std::size_t i = 0; i < n; ++i)
        target[i] = value[i] == '\n' ? ' ' : value[i];
    return 1;
}

std::string_view dbf_record::field_text(int32_t field_index) const
{
    if (field_index < 0 || field_index >= table_.fields().count())
        return {};
    std::span<char> s = const_cast<dbf_record*>(this)->field_span(field_index);
    return {s.data(), s.size()};
}
