/*
 * Finds the table's columns once per table and deals with binary codes that fail.
 * check_binary_codes walks the loci in order and stops at the first failure, and
 * report_binary_code turns that result into a message. The two are joined only by the
 * binary_code_result, so a caller that must stay silent can check and leave the reporting to
 * another.
 */
#include "pedtable/person_record.h"

#include <algorithm>
#include <string>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "support/error_reporter.h"

record_columns::record_columns(dbf_table& table)
{
    dbf_field_list& f = table.fields();
    fixed = {f.find("ID"), f.find("FATHER"), f.find("MOTHER"), f.find("SEX")};
    for (int32_t i = 0; i < max_loci; ++i)
        phenotype[static_cast<std::size_t>(i)] = f.find("PHE" + std::to_string(i));
    // All max_loci phenotype columns must be there, not just those the input uses; a single -1
    // makes fill_person_record look for dropped values.
    complete = std::find(fixed.begin(), fixed.end(), -1) == fixed.end() &&
               std::find(phenotype.begin(), phenotype.end(), -1) == phenotype.end();
}

bool check_binary_codes(const ped_line& person, const binary_flags& binary, binary_code_result& code)
{
    for (int32_t i = 0; i < loci_of(person); ++i) {
        if (!binary[static_cast<std::size_t>(i)])
            continue;
        // Overwritten at each binary locus, so after a false return it describes the first failing
        // one. Without a binary locus it stays as the caller passed it.
        code = convert_binary_code(person.phenotypes[static_cast<std::size_t>(i)]);
        if (code.status != binary_code_result::outcome::converted)
            return false;
    }
    return true;
}

int16_t report_binary_code(const binary_code_result& code, std::string_view person_id, const line_place& where)
{
    if (code.status == binary_code_result::outcome::too_many_alleles)
        return report_error(report_code::unconvertible_binary_code, "Too many alleles in binary code to convert");
    // A string_view need not end in a null byte, so each goes out as %.*s with its length.
    return reporter.report(report_code::unconvertible_binary_code,
                           "%.*s:%lld: Allele %d in the binary code of person %.*s cannot be converted: "
                           "alleles above %d have no character\n",
                           static_cast<int>(where.file.size()), where.file.data(),
                           static_cast<long long>(where.line), code.allele, static_cast<int>(person_id.size()),
                           person_id.data(), highest_binary_allele);
}
