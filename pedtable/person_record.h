#pragma once
// One person's record: the converter's columns looked up in the table, and
// the record filled from a person line with its binary codes converted.
// Nothing here reports or warns, so that worker threads can fill records
// too; the caller reports a failure with report_binary_code.

#include <array>
#include <cstdint>
#include <string_view>

#include "dbase/dbf_record.h"
#include "pedigree/ped_line.h"
#include "pedtable/binary_code.h"
#include "pedtable/conversion_switches.h"

class dbf_table;

using binary_flags = std::array<uint8_t, max_loci>;

// Field indexes of the converter's columns, looked up once per table so
// that no record pays for a search by name; -1 where the table lacks one.
struct record_columns {
    static constexpr std::size_t fixed_columns = 4;

    explicit record_columns(dbf_table& table);
    // ID, FATHER, MOTHER, SEX.
    std::array<int32_t, fixed_columns> fixed{};
    std::array<int32_t, max_loci> phenotype{};
    // Every column is there, so no value can be dropped.
    bool complete = false;
};

// The loci of a person that reach a field: at most max_loci.
inline int32_t loci_of(const ped_line& person)
{
    return person.phenotype_count < max_loci ? person.phenotype_count : max_loci;
}

// Blanks `record` and stores the person in it. False when a binary code
// cannot be converted; `code` then says why. `seen` hears of every value
// the table has no field for, by column (0..3 the fixed ones, 4 + i PHEi),
// and of the person's sex code:
//   void dropped(std::size_t column);
//   void sex_code(char code, std::string_view id);
template <class Observer>
bool fill_person_record(dbf_record& record, const record_columns& c, const ped_line& person,
                        const binary_flags& binary, binary_code_result& code, Observer& seen)
{
    record.blank();
    const std::array<std::string_view, record_columns::fixed_columns> fixed{person.id.text(),
                                                                            person.father_id.text(),
                                                                            person.mother_id.text(),
                                                                            std::string_view(&person.sex, 1)};
    for (std::size_t k = 0; k < fixed.size(); ++k)
        record.set_field_at(c.fixed[k], fixed[k]);
    if (!c.complete) {
        for (std::size_t k = 0; k < fixed.size(); ++k)
            if (c.fixed[k] < 0 && !fixed[k].empty())
                seen.dropped(k);
    }
    seen.sex_code(person.scan.sex, person.id.text());
    for (int32_t i = 0; i < loci_of(person); ++i) {
        const auto locus = static_cast<std::size_t>(i);
        std::string_view stored;
        // The plain text inline: the call is a tenth of a record's cost.
        if (!binary[locus]) {
            stored = person.phenotypes[locus].substr(0, 8);
        } else {
            code = convert_binary_code(person.phenotypes[locus]);
            if (code.status != binary_code_result::outcome::converted)
                return false;
            stored = code.value;
        }
        if (!record.set_field_at(c.phenotype[locus], stored) && !c.complete && !stored.empty())
            seen.dropped(record_columns::fixed_columns + locus);
    }
    return true;
}

// Converts the person's binary codes without a record; false as above.
bool check_binary_codes(const ped_line& person, const binary_flags& binary, binary_code_result& code);

// Reports a binary code of the person on the line `where` that could not
// be converted (unconvertible_binary_code):
//   "Too many alleles in binary code to convert"
//   "FILE:LINE: Allele %d in the binary code of person %s cannot be converted: ..."
// Returns the reporter's result.
int16_t report_binary_code(const binary_code_result& code, std::string_view person_id, const line_place& where);
