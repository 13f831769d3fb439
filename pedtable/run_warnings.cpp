/*
 * Words the notes about odd sex codes and missing fields. The tally gathers silently and speaks
 * once, when its owner calls warn(), while missing_fields speaks during the run, from dropped(),
 * at the first value lost in a column.
 */
#include "pedtable/run_warnings.h"

#include "support/error_reporter.h"

void sex_code_tally::warn(const std::string& input_name, int16_t layout) const
{
    if (count_ == 0)
        return;
    // The advice names the layout not in use: input read as PPD is pointed to PED and /P0, other
    // input to PPD and /P.
    const char* other = layout == layout_ppd ? "PED" : "PPD";
    const char* option = layout == layout_ppd ? "/P0" : "/P";
    // first_ is set while the count is 0, so after restart() the next such person replaces the
    // name from the earlier pass.
    if (count_ == 1) {
        reporter.note(report_code::bad_input,
                      "pedtable: person %s has a sex code other than 1 or 2 and is stored as F; "
                      "if %s holds %s lines, convert it with %s\n",
                      first_.c_str(), input_name.c_str(), other, option);
        return;
    }
    reporter.note(report_code::bad_input,
                  "pedtable: %lld persons, the first %s, have a sex code other than 1 or 2 and are "
                  "stored as F; if %s holds %s lines, convert it with %s\n",
                  static_cast<long long>(count_), first_.c_str(), input_name.c_str(), other, option);
}

void missing_fields::warn(std::size_t column) const
{
    // Both arrays are indexed by the column number that fill_person_record passes, so their order
    // must stay that of its fixed values.
    static constexpr std::array<const char*, fixed_columns> names{"ID", "FATHER", "MOTHER", "SEX"};
    static constexpr std::array<const char*, fixed_columns> values{"identifiers", "fathers' identifiers",
                                                                   "mothers' identifiers", "sexes"};
    const char* hint = "add the field to the table to keep them";
    if (column < fixed_columns) {
        reporter.note(report_code::missing_item, "pedtable: %s has no field %s, so the %s are not stored; %s\n",
                      table_.c_str(), names[column], values[column], hint);
        return;
    }
    // Column 6 gives 2: the field is PHE2, counted from 0, but the message calls it locus 3,
    // counted from 1.
    std::size_t locus = column - fixed_columns;
    reporter.note(report_code::missing_item,
                  "pedtable: %s has no field PHE%zu, so the phenotypes of locus %zu are not stored; %s\n",
                  table_.c_str(), locus, locus + 1, hint);
}
