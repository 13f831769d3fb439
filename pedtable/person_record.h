#pragma once
// One person's record: the converter's columns looked up in the table, and
// the record filled from a person line with its binary codes converted.
// Nothing here reports, so that worker threads can fill records too; the
// caller reports a failure with report_binary_code.

#include <array>
#include <cstdint>
#include <string_view>

#include "pedigree/ped_line.h"
#include "pedtable/binary_code.h"
#include "pedtable/conversion_switches.h"

class dbf_record;
class dbf_table;

using binary_flags = std::array<uint8_t, max_loci>;

// Field indexes of the converter's columns, looked up once per table so
// that no record pays for a search by name; -1 where the table lacks one.
struct record_columns {
    explicit record_columns(dbf_table& table);
    int32_t id, father, mother, sex;
    std::array<int32_t, max_loci> phenotype{};
};

// The loci of a person that reach a field: at most max_loci.
inline int32_t loci_of(const ped_line& person)
{
    return person.phenotype_count < max_loci ? person.phenotype_count : max_loci;
}

// Blanks `record` and stores the person in it. False when a binary code
// cannot be converted; `code` then says why.
bool fill_person_record(dbf_record& record, const record_columns& c, const ped_line& person,
                        const binary_flags& binary, binary_code_result& code);
// Converts the person's binary codes without a record; false as above.
bool check_binary_codes(const ped_line& person, const binary_flags& binary, binary_code_result& code);

// Reports a binary code of the person on the line `where` that could not
// be converted (unconvertible_binary_code):
//   "Too many alleles in binary code to convert"
//   "FILE:LINE: Allele %d in the binary code of person %s cannot be converted: ..."
// Returns the reporter's result.
int16_t report_binary_code(const binary_code_result& code, std::string_view person_id, const line_place& where);
