#include "pedtable/person_record.h"

#include <string>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "support/error_reporter.h"

record_columns::record_columns(dbf_table& table)
{
    dbf_field_list& f = table.fields();
    id = f.find("ID");
    father = f.find("FATHER");
    mother = f.find("MOTHER");
    sex = f.find("SEX");
    for (int32_t i = 0; i < max_loci; ++i)
        phenotype[static_cast<std::size_t>(i)] = f.find("PHE" + std::to_string(i));
}

namespace {

// The value stored for locus i of a binary-coded locus, in code.value.
bool binary_value(const ped_line& person, int32_t i, binary_code_result& code)
{
    code = convert_binary_code(person.phenotypes[static_cast<std::size_t>(i)]);
    return code.status == binary_code_result::outcome::converted;
}

} // namespace

bool fill_person_record(dbf_record& record, const record_columns& c, const ped_line& person,
                        const binary_flags& binary, binary_code_result& code)
{
    record.blank();
    record.set_field_at(c.id, person.id.text());
    record.set_field_at(c.father, person.father_id.text());
    record.set_field_at(c.mother, person.mother_id.text());
    record.set_field_at(c.sex, std::string_view(&person.sex, 1));
    for (int32_t i = 0; i < loci_of(person); ++i) {
        const auto locus = static_cast<std::size_t>(i);
        // The plain text inline: the call is a tenth of a record's cost.
        if (!binary[locus]) {
            record.set_field_at(c.phenotype[locus], person.phenotypes[locus].substr(0, 8));
            continue;
        }
        if (!binary_value(person, i, code))
            return false;
        record.set_field_at(c.phenotype[locus], code.value);
    }
    return true;
}

bool check_binary_codes(const ped_line& person, const binary_flags& binary, binary_code_result& code)
{
    for (int32_t i = 0; i < loci_of(person); ++i)
        if (binary[static_cast<std::size_t>(i)] && !binary_value(person, i, code))
            return false;
    return true;
}

int16_t report_binary_code(const binary_code_result& code, std::string_view person_id, const line_place& where)
{
    if (code.status == binary_code_result::outcome::too_many_alleles)
        return report_error(report_code::unconvertible_binary_code, "Too many alleles in binary code to convert");
    return reporter.report(report_code::unconvertible_binary_code,
                           "%.*s:%lld: Allele %d in the binary code of person %.*s cannot be converted: "
                           "alleles above %d have no character\n",
                           static_cast<int>(where.file.size()), where.file.data(), static_cast<long long>(where.line),
                           code.allele, static_cast<int>(person_id.size()), person_id.data(), highest_binary_allele);
}
