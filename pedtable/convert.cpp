#include "pedtable/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "pedtable/binary_code.h"
#include "pedtable/person_source.h"
#include "pedtable/table_plan.h"
#include "pedtable/update_stream.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"

namespace {

using flags = std::array<uint8_t, max_loci>;

// Field indexes of the converter's columns, looked up once per table so
// that no record pays for a search by name; -1 where the table lacks one.
struct columns {
    explicit columns(dbf_table& table)
    {
        dbf_field_list& f = table.fields();
        id = f.find("ID");
        father = f.find("FATHER");
        mother = f.find("MOTHER");
        sex = f.find("SEX");
        for (int32_t i = 0; i < max_loci; ++i)
            phenotype[static_cast<std::size_t>(i)] = f.find("PHE" + std::to_string(i));
    }
    int32_t id, father, mother, sex;
    std::array<int32_t, max_loci> phenotype{};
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
        report_error(4, "Too many alleles in binary code to convert");
        return false;
    case binary_code_result::outcome::allele_too_high:
        reporter.report(4, "Allele %d in the binary code of person %.*s cannot be converted: "
                           "alleles above %d have no character\n",
                        r.allele, static_cast<int>(person.id().size()), person.id().data(),
                        highest_binary_allele);
        return false;
    }
    return false;
}

// Opens the table for update without truncating it, creating it when it
// does not exist; `created` tells which.
bool open_table(file_handle& out, const std::string& name, bool& created)
{
    std::FILE* stream = open_for_update(name, created);
    if (stream == nullptr) {
        reporter.report(2, "Could not open file %s\n", name.c_str());
        return false;
    }
    // Records go out in large blocks.
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    out.attach(stream, name);
    return true;
}

// Reads every person once and checks each line and binary code before
// anything is written, measuring the columns on the way. The first report
// ends the pass, as it would end the program.
bool pre_pass(const file_handle& in, person_source& person, const flags& binary, table_plan& plan)
{
    reporter.clear_last_code();
    std::string value;
    std::string_view stored;
    while (person.read() && reporter.last_code() == 0) {
        for (int32_t i = 0; i < loci_of(person); ++i)
            if (!phenotype_value(person, i, binary, value, stored))
                return false;
        plan.take(person);
    }
    if (reporter.last_code() != 0)
        return false;
    if (!person.rewind()) {
        reporter.report(2, "%s: the input cannot be read a second time to build the table\n",
                        in.name_text());
        return false;
    }
    return true;
}

// Runs the pre-pass with the reporter held from ending the program, so that
// a failure can first take back a table file that this run created.
bool plan_new_table(const file_handle& in, person_source& person, const flags& binary,
                    file_handle& out, bool created, table_plan& plan)
{
    bool exiting = reporter.exiting();
    reporter.exit_off();
    bool ok = pre_pass(in, person, binary, plan);
    if (exiting)
        reporter.exit_on();
    if (ok)
        return true;
    std::string name = out.name_text();
    out.close();
    if (created)
        std::remove(name.c_str());
    if (exiting)
        std::exit(reporter.last_code());
    return false;
}

bool fill_record(dbf_record& record, const columns& c, const person_source& person,
                 const flags& binary, std::string& value)
{
    record.blank();
    record.set_field_at(c.id, person.id());
    record.set_field_at(c.father, person.father_id());
    record.set_field_at(c.mother, person.mother_id());
    char sex = person.sex();
    record.set_field_at(c.sex, std::string_view(&sex, 1));
    std::string_view stored;
    for (int32_t i = 0; i < loci_of(person); ++i) {
        if (!phenotype_value(person, i, binary, value, stored))
            return false;
        record.set_field_at(c.phenotype[static_cast<std::size_t>(i)], stored);
    }
    return true;
}

int16_t write_failed(const file_handle& out, const char* what)
{
    return reporter.report(2, "%s: could not write %s\n", out.name_text(), what);
}

} // namespace

std::string table_file_name(const std::string& output_argument)
{
    return cut_at_first_stop(output_argument) + ".DBF";
}

int16_t convert(const std::string& input_name, const std::string& output_argument,
                int16_t input_layout, const flags& binary)
{
    try {
        file_handle in;
        if (!in.open(input_name, "r"))
            return 0;
        file_handle out;
        bool created = false;
        if (!open_table(out, table_file_name(output_argument), created))
            return 0;
        auto table = std::make_unique<dbf_table>(out, 3, nullptr);
        table->read_header();
        std::unique_ptr<person_source> person = make_person_source(in.stream(), input_layout);
        if (!person) {
            if (created) {
                std::string name = out.name_text();
                out.close();
                std::remove(name.c_str());
            }
            return reporter.report(8, nullptr);
        }

        if (auto problem = table->layout_problem()) {
            return reporter.report(2, "%s: the table header does not hold together: %s\n",
                                   out.name_text(), problem->c_str());
        }
        if (table->field_count() == 0) {
            // A table without columns gets them from the input itself.
            table_plan plan;
            if (!plan_new_table(in, *person, binary, out, created, plan))
                return 0;
            table = std::make_unique<dbf_table>(out, 3, nullptr);
            plan.add_fields(*table);
            if (!table->write_header())
                return write_failed(out, "the table header");
        }

        dbf_record record(*table);
        const columns c(*table);
        std::string value;
        if (!table->go_to_record(1))
            return write_failed(out, "record 1");
        reporter.clear_last_code();
        int32_t count = 0;
        while (person->read()) {
            if (!fill_record(record, c, *person, binary, value))
                return 0;
            if (!table->write_record(record, 0))
                return write_failed(out, ("record " + std::to_string(count + 1)).c_str());
            ++count;
        }
        // A malformed line ends the reading as the end of the file does.
        if (reporter.last_code() == 2)
            return 0;
        if (!table->write_record_count(count) || !table->truncate_after_record(count))
            return write_failed(out, "the record count");
        table.reset();
        out.close();
        in.close();
        return 1;
    } catch (const std::bad_alloc&) {
        return reporter.report(8, nullptr);
    }
}
