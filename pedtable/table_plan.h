#pragma once
// The columns of a table that pedtable creates itself, measured over all
// persons of the input.

#include <cstdint>

class dbf_table;
class person_source;
struct ped_line;

struct table_plan {
    // ID, FATHER and MOTHER share one length: the longest identifier.
    static constexpr uint8_t least_id_length = 6;
    static constexpr uint8_t phenotype_length = 8;

    uint8_t id_length = least_id_length;
    int32_t phenotype_columns = 0;

    void take(const person_source& person);
    void take(const ped_line& person);
    // Columns wide enough for the persons of both plans.
    void take(const table_plan& other);
    // Whether every person that `other` has taken fits these columns.
    bool holds(const table_plan& other) const
    {
        return id_length >= other.id_length && phenotype_columns >= other.phenotype_columns;
    }
    bool operator==(const table_plan&) const = default;
    // ID, FATHER, MOTHER, SEX, PHE0 ... PHE(k-1).
    void add_fields(dbf_table& table) const;
};
