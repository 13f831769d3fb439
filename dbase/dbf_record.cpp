#include "dbase/dbf_record.h"

#include <algorithm>
#include <cstring>

#include "dbase/dbf_table.h"

dbf_record::dbf_record(dbf_table& table)
    : data_(table.record_length() > 0 ? table.record_length() - 1u : 0u), table_(table)
{
    const dbf_field_list& fields = table.fields();
    places_.reserve(static_cast<std::size_t>(fields.count()));
    for (int32_t i = 0; i < fields.count(); ++i) {
        const dbf_field& f = fields.field(i);
        std::size_t start = std::min<std::size_t>(f.displacement(), data_.size());
        places_.push_back({start, std::min<std::size_t>(f.length(), data_.size() - start)});
    }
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

int16_t dbf_record::set_field_at(int32_t field_index, std::string_view value)
{
    if (field_index < 0 || static_cast<std::size_t>(field_index) >= places_.size())
        return 0;
    const place& p = places_[static_cast<std::size_t>(field_index)];
    std::size_t n = std::min(value.size(), p.length);
    if (n == 0)
        return 1;
    char* target = data_.data() + p.start;
    std::memcpy(target, value.data(), n);
    std::replace(target, target + n, '\n', ' ');
    return 1;
}

std::string_view dbf_record::field_text(int32_t field_index) const
{
    if (field_index < 0 || static_cast<std::size_t>(field_index) >= places_.size())
        return {};
    const place& p = places_[static_cast<std::size_t>(field_index)];
    return {data_.data() + p.start, p.length};
}
