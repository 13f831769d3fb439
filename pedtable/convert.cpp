#include "pedtable/convert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "pedtable/binary_code.h"
#include "pedtable/column_sampling.h"
#include "pedtable/person_source.h"
#include "pedtable/run_warnings.h"
#include "pedtable/table_name.h"
#include "pedtable/table_plan.h"
#include "pedtable/table_records.h"
#include "pedtable/table_replacement.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

using flags = std::array<uint8_t, max_loci>;

// Field indexes of the converter's columns, looked up once per table so
// that no record pays for a search by name; -1 where the table lacks one.
struct columns {
    explicit columns(dbf_table& table)
    {
        dbf_field_list& f = table.fields();
        fixed = {f.find("ID"), f.find("FATHER"), f.find("MOTHER"), f.find("SEX")};
        for (int32_t i = 0; i < max_loci; ++i)
            phenotype[static_cast<std::size_t>(i)] = f.find("PHE" + std::to_string(i));
        complete = std::find(fixed.begin(), fixed.end(), -1) == fixed.end() &&
                   std::find(phenotype.begin(), phenotype.end(), -1) == phenotype.end();
    }
    std::array<int32_t, missing_fields::fixed_columns> fixed{};
    std::array<int32_t, max_loci> phenotype{};
    // Every column is there, so no value can be dropped.
    bool complete = false;
};

int32_t loci_of(const person_source& person)
{
    return std::min(person.phenotype_count(), max_loci);
}

// The value stored for locus i (in `value` for a binary code); false when
// a binary code cannot be converted, which has been reported then.
bool phenotype_value(const person_source& person, int32_t i, const flags& binary,
                     std::string& value, std::string_view& stored)
{
    std::string_view text = person.phenotype(i);
    if (!binary[static_cast<std::size_t>(i)]) {
        stored = text.substr(0, 8);
        return true;
    }
    binary_code_result r = convert_binary_code(text);
    switch (r.status) {
    case binary_code_result::outcome::converted:
        value = std::move(r.value);
        stored = value;
        return true;
    case binary_code_result::outcome::too_many_alleles:
        report_error(report_code::unconvertible_binary_code, "Too many alleles in binary code to convert");
        return false;
    case binary_code_result::outcome::allele_too_high: {
        const line_place where = person.place();
        reporter.report(report_code::unconvertible_binary_code,
                        "%.*s:%lld: Allele %d in the binary code of person %.*s cannot be converted: "
                        "alleles above %d have no character\n",
                        static_cast<int>(where.file.size()), where.file.data(), static_cast<long long>(where.line),
                        r.allele, static_cast<int>(person.id().size()), person.id().data(), highest_binary_allele);
        return false;
    }
    }
    return false;
}

// What one run converts from and into.
struct conversion {
    const std::string& input_name;
    file_handle& in;
    person_source& person;
    int16_t layout;
    const flags& binary;
    table_replacement& target;
    // The stream of the new table: a temporary file, or the table itself.
    file_handle& out;
    sex_code_tally sexes;
    missing_fields missing;
};

// The phenotype checks of one person when no record is written for it.
bool check_person(const conversion& run)
{
    std::string value;
    std::string_view stored;
    for (int32_t i = 0; i < loci_of(run.person); ++i)
        if (!phenotype_value(run.person, i, run.binary, value, stored))
            return false;
    return true;
}

bool fill_record(dbf_record& record, const columns& c, conversion& run, std::string& value)
{
    const person_source& person = run.person;
    record.blank();
    char sex = person.sex();
    const std::array<std::string_view, missing_fields::fixed_columns> fixed{
        person.id(), person.father_id(), person.mother_id(), std::string_view(&sex, 1)};
    for (std::size_t k = 0; k < fixed.size(); ++k)
        record.set_field_at(c.fixed[k], fixed[k]);
    if (!c.complete) {
        for (std::size_t k = 0; k < fixed.size(); ++k)
            if (c.fixed[k] < 0 && !fixed[k].empty())
                run.missing.dropped(k);
    }
    run.sexes.take(person.sex_code(), person.id());
    std::string_view stored;
    for (int32_t i = 0; i < loci_of(person); ++i) {
        const auto locus = static_cast<std::size_t>(i);
        // The plain text inline: the call is a tenth of a record's cost.
        if (!run.binary[locus])
            stored = person.phenotype(i).substr(0, 8);
        else if (!phenotype_value(person, i, run.binary, value, stored))
            return false;
        if (!record.set_field_at(c.phenotype[locus], stored) && !c.complete && !stored.empty())
            run.missing.dropped(missing_fields::fixed_columns + locus);
    }
    return true;
}

int16_t write_failed(const conversion& run)
{
    return reporter.report(report_code::file_error, "%s: could not write the table: %s\n", run.target.name().c_str(),
                           std::strerror(errno));
}

// Sets the record count (and, for a created table holding text beyond
// ASCII, the language driver), cuts the file after the last record, and
// puts the new table in place.
int16_t finish_table(conversion& run, dbf_table& table, const table_records& records, bool created)
{
    if (!table.write_record_count(records.count()))
        return write_failed(run);
    if (created && records.beyond_ascii() && !table.write_language_driver(dbf_table::windows_ansi_driver))
        return write_failed(run);
    if (!table.truncate_after_record(records.count()) || !run.target.commit(run.out.stream()))
        return write_failed(run);
    run.out.close();
    run.in.close();
    run.sexes.warn(run.input_name, run.layout);
    return 1;
}

// Writes a record for every person of the input, which stands at its first
// person, into `table`, whose header is in place; then finishes the table.
int16_t write_table(conversion& run, dbf_table& table, bool created)
{
    dbf_record record(table);
    const columns c(table);
    table_records records(table);
    if (!records.ready())
        return write_failed(run);
    std::string value;
    run.sexes.restart();
    reporter.clear_errors();
    while (run.person.read()) {
        if (!fill_record(record, c, run, value))
            return 0;
        if (!records.put(record.bytes()))
            return write_failed(run);
    }
    // A malformed line ends the reading as the end of the file does.
    if (reporter.error_count() != 0)
        return 0;
    return finish_table(run, table, records, created);
}

// Goes back to the first person for another pass; a pipe cannot.
bool rewind_input(const conversion& run)
{
    if (run.person.rewind())
        return true;
    reporter.report(report_code::file_error, "%s: the input cannot be read a second time to build the table\n", run.in.name_text());
    return false;
}

// The new table, ".DBF" with the columns of `plan`, written from its header on.
int16_t create_table(conversion& run, const table_plan& plan)
{
    dbf_table table(run.out, 3, nullptr);
    plan.add_fields(table);
    if (!table.write_header())
        return write_failed(run);
    return write_table(run, table, true);
}

// Reads every person once and checks each line and binary code before
// anything is written, measuring the columns on the way; then writes.
int16_t create_checking_first(conversion& run)
{
    table_plan plan;
    reporter.clear_errors();
    while (run.person.read() && reporter.error_count() == 0) {
        if (!check_person(run))
            return 0;
        plan.take(run.person);
    }
    if (reporter.error_count() != 0 || !rewind_input(run))
        return 0;
    return create_table(run, plan);
}

// A created table in one pass: the columns are guessed from a sample, and
// the records are written as each line is checked. When a person needs
// wider columns than the guess, or a write fails, the pass goes on checking
// only and the table is then written again with the columns it learned, so
// the table always equals that of checking first.
int16_t create_speculating(conversion& run, int64_t input_size)
{
    const table_plan guess = sample_plan(run.in.stream(), run.layout, input_size);
    if (!rewind_input(run))
        return 0;
    table_plan seen;
    {
        dbf_table table(run.out, 3, nullptr);
        guess.add_fields(table);
        bool writing = table.write_header() != 0;
        dbf_record record(table);
        const columns c(table);
        table_records records(table);
        writing = writing && records.ready();
        std::string value;
        run.sexes.restart();
        reporter.clear_errors();
        while (run.person.read() && reporter.error_count() == 0) {
            seen.take(run.person);
            writing = writing && guess.holds(seen);
            if (writing) {
                if (!fill_record(record, c, run, value))
                    return 0;
                writing = records.put(record.bytes());
            } else if (!check_person(run)) {
                return 0;
            }
        }
        if (reporter.error_count() != 0)
            return 0;
        if (writing && guess == seen)
            return finish_table(run, table, records, true);
    }
    if (!rewind_input(run))
        return 0;
    return create_table(run, seen);
}

// Copies the template's header, descriptors and all, to the new table.
bool copy_header(std::FILE* from, std::FILE* to, uint16_t length)
{
    std::vector<char> bytes(length);
    if (fseeko(from, 0, SEEK_SET) != 0 || std::fread(bytes.data(), 1, bytes.size(), from) != bytes.size())
        return false;
    return fseeko(to, 0, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size();
}

int16_t fill_template(conversion& run, file_handle& old_table, const dbf_table& old)
{
    if (!run.target.in_place() && !copy_header(old_table.stream(), run.out.stream(), old.header_length()))
        return write_failed(run);
    old_table.close();
    dbf_table table(run.out, 3, nullptr);
    table.read_header();
    return write_table(run, table, false);
}

// Checks the table as it stands before anything is written: its header
// must hold together, and a blank must leave every field valid.
bool usable_table(const dbf_table& old, const std::string& name)
{
    if (auto problem = old.layout_problem()) {
        reporter.report(report_code::bad_input, "%s: the table header does not hold together: %s\n", name.c_str(), problem->c_str());
        return false;
    }
    if (auto field = old.unblankable_field()) {
        reporter.report(report_code::bad_input,
                        "pedtable: %s: %s, which a blank of spaces would make invalid; fill a table "
                        "whose fields are of the types C, N, F, D, L and M\n",
                        name.c_str(), field->c_str());
        return false;
    }
    return true;
}

// Opens and locks the table that the output argument names.
bool open_target(table_replacement& target, const std::string& output_argument)
{
    table_file_choice choice = choose_table_file(output_argument);
    if (!choice.rivals.empty()) {
        std::string names;
        for (const std::string& n : choice.rivals)
            names += (names.empty() ? "" : ", ") + n;
        reporter.report(report_code::bad_input,
                        "pedtable: %s does not exist, and several files differ from it only in the "
                        "letter case of the extension: %s; rename or remove all but the one to fill\n",
                        choice.name.c_str(), names.c_str());
        return false;
    }
    switch (target.open(choice.name)) {
    case table_replacement::status::opened:
        return true;
    case table_replacement::status::locked:
        reporter.report(report_code::file_error,
                        "pedtable: %s is being written by another run; wait until it has ended, "
                        "then try again\n",
                        choice.name.c_str());
        return false;
    case table_replacement::status::cannot_open:
        break;
    }
    reporter.report(report_code::file_error, "Could not open file %s\n", choice.name.c_str());
    return false;
}

int16_t convert_into(const std::string& input_name, file_handle& in, table_replacement& target,
                     int16_t layout, const flags& binary, table_creation_kind creation)
{
    file_handle old_table;
    old_table.attach(target.read_stream(), target.name());
    if (!old_table.is_open())
        return reporter.report(report_code::file_error, "Could not open file %s\n", target.name().c_str());
    dbf_table old(old_table, 3, nullptr);
    old.read_header();
    if (!usable_table(old, target.name()))
        return 0;
    std::unique_ptr<person_source> person = make_person_source(in.stream(), layout, in.name_text());
    if (!person)
        return reporter.report(report_code::out_of_memory, nullptr);
    file_handle out;
    std::FILE* stream = target.begin();
    if (stream == nullptr) {
        return reporter.report(report_code::file_error, "%s: could not write the table: %s\n", target.name().c_str(),
                               std::strerror(errno));
    }
    out.attach(stream, target.name());
    conversion run{input_name, in, *person, layout, binary, target, out, {}, missing_fields(target.name())};
    if (old.field_count() != 0)
        return fill_template(run, old_table, old);
    old_table.close();
    // A table without columns gets them from the input itself.
    int64_t input_size = regular_size(in.stream());
    if (creation == table_creation_kind::speculative && input_size >= 0 && !target.in_place())
        return create_speculating(run, input_size);
    return create_checking_first(run);
}

} // namespace

int16_t convert(const std::string& input_name, const std::string& output_argument,
                int16_t input_layout, const flags& binary, table_creation_kind creation)
{
    try {
        file_handle in;
        if (!in.open(input_name, "r"))
            return 0;
        table_replacement target;
        if (!open_target(target, output_argument))
            return 0;
        return convert_into(input_name, in, target, input_layout, binary, creation);
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, nullptr);
    }
}
