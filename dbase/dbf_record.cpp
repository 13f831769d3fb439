/*
 * Fixes each field's place in one byte buffer when the record is made, so later access by index
 * needs no look at the table. Fields added to the table afterwards are unknown to the record.
 */
#include "dbase/dbf_record.h"

#include <algorithm>

#include "dbase/dbf_table.h"

dbf_record::dbf_record(dbf_table& table)
    : bytes_(1 + (table.record_length() > 0 ? table.record_length() - 1u : 0u)), table_(table)
{
    const dbf_field_list& fields = table.fields();
    places_.reserve(static_cast<std::size_t>(fields.count()));
    for (int32_t i = 0; i < fields.count(); ++i) {
        const dbf_field& f = fields.field(i);
        // Displacements count from behind the deletion flag, hence the 1. Both values are cut to
        // the buffer: with a record length of 11, displacement 8 and length 5 give start 9 and
        // length 2.
        std::size_t start = 1 + std::min<std::size_t>(f.displacement(), bytes_.size() - 1);
        places_.push_back({start, std::min<std::size_t>(f.length(), bytes_.size() - start)});
    }
    blank();
}

void dbf_record::blank()
{
    std::fill(bytes_.begin(), bytes_.end(), ' ');
}

int16_t dbf_record::set_field(std::string_view field_name, std::string_view value)
{
    int32_t i = table_.fields().find(field_name);
    if (i < 0)
        return 0;
    return set_field_at(i, value);
}

std::string_view dbf_record::field_text(int32_t field_index) const
{
    if (field_index < 0 || static_cast<std::size_t>(field_index) >= places_.size())
        return {};
    const place& p = places_[static_cast<std::size_t>(field_index)];
    return {bytes_.data() + p.start, p.length};
}
