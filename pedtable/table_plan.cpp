#include "pedtable/table_plan.h"

#include <algorithm>
#include <string>

#include "dbase/dbf_table.h"
#include "pedtable/person_source.h"

void table_plan::take(const person_source& person)
{
    // A field length is one byte.
    std::size_t longest = std::max({person.id().size(), person.father_id().size(),
                                    person.mother_id().size(), std::size_t{id_length}});
    id_length = static_cast<uint8_t>(std::min<std::size_t>(longest, 255));
    phenotype_columns = std::max(phenotype_columns, person.phenotype_count());
}

void table_plan::add_fields(dbf_table& table) const
{
    for (const char* name : {"ID", "FATHER", "MOTHER"})
        table.add_field(name, 'C', id_length);
    table.add_field("SEX", 'C', 1);
    for (int32_t i = 0; i < phenotype_columns; ++i)
        table.add_field("PHE" + std::to_string(i), 'C', phenotype_length);
}
