/*
 * Keeps running maxima over the persons and makes the fields from them. Since a take only ever
 * raises them, the order of persons does not matter, and plans measured on separate parts of the
 * input can be merged. add_fields belongs after the last take.
 */
#include "pedtable/table_plan.h"

#include <algorithm>
#include <string>

#include "dbase/dbf_table.h"
#include "pedtable/person_source.h"

void table_plan::take(const person_source& person)
{
    take(person.line());
}

void table_plan::take(const ped_line& person)
{
    // A field length is one byte.
    std::size_t longest = std::max({person.id.text().size(), person.father_id.text().size(),
                                    person.mother_id.text().size(), std::size_t{id_length}});
    // Capped before narrowing: 300 bytes give 255, where the cast alone would give 44.
    id_length = static_cast<uint8_t>(std::min<std::size_t>(longest, 255));
    phenotype_columns = std::max(phenotype_columns, int32_t{person.phenotype_count});
}

void table_plan::take(const table_plan& other)
{
    id_length = std::max(id_length, other.id_length);
    phenotype_columns = std::max(phenotype_columns, other.phenotype_columns);
}

void table_plan::add_fields(dbf_table& table) const
{
    for (const char* name : {"ID", "FATHER", "MOTHER"})
        table.add_field(name, 'C', id_length);
    table.add_field("SEX", 'C', 1);
    for (int32_t i = 0; i < phenotype_columns; ++i)
        table.add_field("PHE" + std::to_string(i), 'C', phenotype_length);
}
