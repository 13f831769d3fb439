#pragma once
// The fields of a table, in order; owns its dbf_field objects.

#include <cstdint>
#include <memory>

#include "dbase/dbf_field.h"
#include "support/dcarray.h"

class dbf_field_list : public dcarray {
public:
    dbf_field_list() : dcarray(100) {}

    std::unique_ptr<item> create_element() override;
    // `find` (inherited) gives the index of the first field of that name,
    // letter case ignored, or -1.
    dbf_field& field(int32_t i) const { return static_cast<dbf_field&>(*element(i)); }
};
