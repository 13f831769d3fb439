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
#include "pedtable/parallel_conversion.h"
#include "pedtable/person_record.h"
#include "pedtable/person_source.h"
#include "pedtable/run_warnings.h"
#include "pedtable/table_name.h"
#include "pedtable/table_plan.h"
#include "pedtable/table_records.h"
#include "pedtable/table_target.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

using flags = binary_flags;

// What one run converts from and into.
struct conversion {
    const std::string& input_name;
    file_handle& in;
    person_source& person;
    int16_t layout;
    const flags& binary;
    table_target& target;
    // The stream of the new table: a temporary file, or the table itself.
    file_handle& out;
    sex_code_tally sexes;
    missing_fields missing;
    // The passes on threads; none for the one pass.
    parallel_conversion* parallel;
};

// The phenotype checks of one person when no record is written for it.
bool check_person(const conversion& run)
{
    binary_code_result code;
    if (check_binary_codes(run.person.line(), run.binary, code))
        return true;
    report_binary_code(code, run.person.id(), run.person.place());
    return false;
}

// Hears of the dropped values and sex codes of the records written.
struct run_observer {
    conversion& run;
    void dropped(std::size_t column) { run.missing.dropped(column); }
    void sex_code(char code, std::string_view id) { run.sexes.take(code, id); }
};

bool fill_record(dbf_record& record, const record_columns& c, conversion& run, binary_code_result& code)
{
    run_observer seen{run};
    if (fill_person_record(record, c, run.person.line(), run.binary, code, seen))
        return true;
    report_binary_code(code, run.person.id(), run.person.place());
    return false;
}

int16_t write_failed(const conversion& run)
{
    return reporter.report(report_code::file_error, "%s: could not write the table: %s\n",
                           run.target.name().c_str(), std::strerror(errno));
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
    if (!table.truncate_after_record(records.count()))
        return write_failed(run);
    if (!run.target.commit(run.out.stream())) {
        if (run.target.forestalled())
            return reporter.report(report_code::file_error,
                                   "pedtable: %s was made by another run while this one ran; this run wrote "
                                   "nothing: run it again to fill that table\n",
                                   run.target.name().c_str());
        return reporter.report(report_code::file_error, "%s: could not write the table: %s\n",
                               run.target.name().c_str(), run.target.error_text().c_str());
    }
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
    const record_columns c(table);
    table_records records(table);
    if (!records.ready())
        return write_failed(run);
    binary_code_result code;
    run.sexes.restart();
    reporter.clear_errors();
    if (run.parallel != nullptr) {
        parallel_conversion::outcome o = run.parallel->fill(table, records, run.missing, run.sexes);
        if (o.write_failed)
            return write_failed(run);
        if (o.reported)
            return 0;
        return finish_table(run, table, records, created);
    }
    while (run.person.read()) {
        if (!fill_record(record, c, run, code))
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
    reporter.report(report_code::file_error, "%s: the input cannot be read a second time to build the table\n",
                    run.in.name_text());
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
    if (run.parallel != nullptr) {
        parallel_conversion::outcome o = run.parallel->check();
        if (o.reported)
            return 0;
        plan.take(o.seen);
    }
    while (run.parallel == nullptr && run.person.read() && reporter.error_count() == 0) {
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
        const record_columns c(table);
        table_records records(table);
        writing = writing && records.ready();
        binary_code_result code;
        run.sexes.restart();
        reporter.clear_errors();
        if (run.parallel != nullptr) {
            parallel_conversion::outcome o =
                run.parallel->speculate(table, records, guess, writing, run.missing, run.sexes);
            if (o.reported)
                return 0;
            writing = o.written;
            seen = o.seen;
        }
        while (run.parallel == nullptr && run.person.read() && reporter.error_count() == 0) {
            seen.take(run.person);
            writing = writing && guess.holds(seen);
            if (writing) {
                if (!fill_record(record, c, run, code))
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

// Copies the template's header, descriptors and all, to the new table. It
// is flushed at once: the header is read back from the new table, and one
// that a full disk kept out would read as a table without fields.
bool copy_header(std::FILE* from, std::FILE* to, uint16_t length)
{
    std::vector<char> bytes(length);
    if (fseeko(from, 0, SEEK_SET) != 0 || std::fread(bytes.data(), 1, bytes.size(), from) != bytes.size())
        return false;
    return fseeko(to, 0, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size() &&
           std::fflush(to) == 0;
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
        reporter.report(report_code::bad_input, "%s: the table header does not hold together: %s\n", name.c_str(),
                        problem->c_str());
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
bool open_target(table_target& target, const std::string& output_argument)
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
    case table_target::status::opened:
        return true;
    case table_target::status::locked:
        reporter.report(report_code::file_error,
                        "pedtable: %s is being written by another run; wait until it has ended, "
                        "then try again\n",
                        choice.name.c_str());
        return false;
    case table_target::status::not_regular:
        reporter.report(report_code::file_error,
                        "pedtable: %s is no regular file (a device, a pipe or a link to one); name a table "
                        "file\n",
                        choice.name.c_str());
        return false;
    case table_target::status::cannot_open:
        break;
    }
    reporter.report(report_code::file_error, "Could not open file %s\n", choice.name.c_str());
    return false;
}

int16_t convert_into(const std::string& input_name, file_handle& in, table_target& target, int16_t layout,
                     const flags& binary, table_creation_kind creation)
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
        return reporter.report(report_code::file_error, "%s: could not write the table: %s\n",
                               target.name().c_str(), std::strerror(errno));
    }
    out.attach(stream, target.name());
    std::unique_ptr<parallel_conversion> parallel =
        parallel_conversion::open(in.stream(), in.name_text(), layout, binary,
                                  parallel_settings::from_environment());
    conversion run{input_name,    in, *person, layout, binary, target, out, {}, missing_fields(target.name()),
                   parallel.get()};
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

int16_t convert(const std::string& input_name, const std::string& output_argument, int16_t input_layout,
                const flags& binary, table_creation_kind creation)
{
    try {
        file_handle in;
        if (!in.open(input_name, "r"))
            return 0;
        table_target target;
        if (!open_target(target, output_argument))
            return 0;
        return convert_into(input_name, in, target, input_layout, binary, creation);
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, nullptr);
    }
}
