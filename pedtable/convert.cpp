#include "pedtable/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "pedtable/binary_code.h"
#include "pedtable/person_source.h"
#include "pedtable/table_plan.h"
#include "pedtable/update_stream.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"
#include "support/reporter_scope.h"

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

// Opens the table for update without truncating it, creating it when it
// does not exist; `created` tells which.
bool open_table(file_handle& out, const std::string& name, bool& created)
{
    std::FILE* stream = open_for_update(name, created);
    if (stream == nullptr) {
        reporter.report(report_code::file_error, "Could not open file %s\n", name.c_str());
        return false;
    }
    // Records go out in large blocks.
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    out.attach(stream, name);
    return true;
}

// Goes back to the first person for another pass; a pipe cannot.
bool rewind_input(const file_handle& in, person_source& person)
{
    if (person.rewind())
        return true;
    reporter.report(report_code::file_error, "%s: the input cannot be read a second time to build the table\n", in.name_text());
    return false;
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
    if (!rewind_input(in, person)) {
        return false;
    }
    return true;
}

// Runs the pre-pass with the reporter held from ending the program, so that
// a failure can first take back a table file that this run created.
bool plan_new_table(const file_handle& in, person_source& person, const flags& binary,
                    file_handle& out, bool created, table_plan& plan)
{
    reporter_scope held(reporter_scope::holding_exit());
    if (pre_pass(in, person, binary, plan))
        return true;
    std::string name = out.name_text();
    out.close();
    if (created)
        std::remove(name.c_str());
    held.end_as_before();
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
        const auto locus = static_cast<std::size_t>(i);
        // The plain text inline: the call is a tenth of a record's cost.
        if (!binary[locus])
            stored = person.phenotype(i).substr(0, 8);
        else if (!phenotype_value(person, i, binary, value, stored))
            return false;
        record.set_field_at(c.phenotype[locus], stored);
    }
    return true;
}

int16_t write_failed(const file_handle& out, const char* what)
{
    return reporter.report(report_code::file_error, "%s: could not write %s\n", out.name_text(), what);
}


// Sets the record count, cuts the file after the last record and closes
// both files: the end of every conversion that succeeded.
int16_t finish_table(file_handle& in, file_handle& out, std::unique_ptr<dbf_table> table, int32_t count)
{
    if (!table->write_record_count(count) || !table->truncate_after_record(count))
        return write_failed(out, "the record count");
    table.reset();
    out.close();
    in.close();
    return 1;
}

// Writes the header of `table` and a record for every person of the input,
// which stands at its first person; then the count, and the file is cut
// after the last record.
int16_t fill_table(file_handle& in, file_handle& out, std::unique_ptr<dbf_table> table,
                   bool new_header, person_source& person, const flags& binary)
{
    if (new_header && !table->write_header())
        return write_failed(out, "the table header");
    dbf_record record(*table);
    const columns c(*table);
    std::string value;
    if (!table->go_to_record(1))
        return write_failed(out, "record 1");
    reporter.clear_last_code();
    int32_t count = 0;
    while (person.read()) {
        if (!fill_record(record, c, person, binary, value))
            return 0;
        if (!table->write_record(record, 0))
            return write_failed(out, ("record " + std::to_string(count + 1)).c_str());
        ++count;
    }
    // A malformed line ends the reading as the end of the file does.
    if (reporter.last_code() == 2)
        return 0;
    return finish_table(in, out, std::move(table), count);
}

// A table file as it stood before this run, to be put back when the
// conversion fails: removed when this run created it, else its bytes.
struct table_backup {
    // Larger field-less files are not kept: the check comes first for them.
    static constexpr int64_t largest_kept = int64_t{1} << 20;

    bool created = false;
    std::vector<char> bytes;

    // False when the file is too large to keep or cannot be read.
    bool keep(const file_handle& out, bool was_created)
    {
        created = was_created;
        if (created)
            return true;
        struct stat st{};
        int fd = fileno(out.stream());
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > largest_kept)
            return false;
        bytes.resize(static_cast<std::size_t>(st.st_size));
        return ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }

    void restore(file_handle& out) const
    {
        std::string name = out.name_text();
        if (created) {
            out.close();
            std::remove(name.c_str());
            return;
        }
        // The stream's unwritten bytes go out on closing, so the old bytes
        // are put back after it, through a second descriptor.
        int fd = ::dup(fileno(out.stream()));
        out.close();
        if (fd < 0)
            return;
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()))
            static_cast<void>(::ftruncate(fd, static_cast<off_t>(bytes.size())));
        ::close(fd);
    }
};

// The size of the input when it is a regular file, so that it can be read
// again and sampled at its end; -1 otherwise.
int64_t regular_size(std::FILE* stream)
{
    struct stat st{};
    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// The columns that the first persons and those of the last stretch of the
// input need. Pedigree numbers mostly grow through a file, so its end tends
// to hold the longest identifiers. Only persons the input really holds are
// taken, so the guess never exceeds what the whole input needs.
table_plan sample_plan(std::FILE* stream, int16_t layout, int64_t size)
{
    constexpr int32_t first_persons = 1000;
    constexpr int64_t last_stretch = int64_t{1} << 18;
    table_plan plan;
    bool is_person = false;
    if (auto head = make_person_source(stream, layout)) {
        for (int32_t n = 0; n < first_persons && head->next_quietly(is_person) && is_person; ++n)
            plan.take(*head);
    }
    if (size > last_stretch && fseeko(stream, static_cast<off_t>(size - last_stretch), SEEK_SET) == 0) {
        if (auto tail = make_person_source(stream, layout)) {
            tail->skip_line();
            while (tail->next_quietly(is_person))
                if (is_person)
                    plan.take(*tail);
        }
    }
    return plan;
}

// A created table in one pass: the columns are guessed from a sample, and
// the records are written as each line is checked. When a person needs
// wider columns than the guess, or a write fails, the pass goes on checking
// only and the table is then written again with the columns it learned, so
// the table always equals that of checking first. A failed check puts the
// table file back as it was.
int16_t convert_speculating(file_handle& in, file_handle& out, person_source& person,
                            int16_t layout, const flags& binary, const table_backup& backup,
                            int64_t input_size)
{
    reporter_scope held(reporter_scope::holding_exit());
    const table_plan guess = sample_plan(in.stream(), layout, input_size);
    auto fail = [&] {
        backup.restore(out);
        return held.end_as_before();
    };
    if (!rewind_input(in, person)) {
        return fail();
    }

    auto table = std::make_unique<dbf_table>(out, 3, nullptr);
    guess.add_fields(*table);
    bool writing = table->write_header() != 0 && table->go_to_record(1) != 0;
    dbf_record record(*table);
    const columns c(*table);
    std::string value;
    std::string_view stored;
    table_plan seen;
    int32_t count = 0;
    reporter.clear_last_code();
    while (person.read() && reporter.last_code() == 0) {
        seen.take(person);
        writing = writing && guess.holds(seen);
        if (writing) {
            if (!fill_record(record, c, person, binary, value))
                break;
            writing = table->write_record(record, 0) != 0;
            ++count;
            continue;
        }
        bool converted = true;
        for (int32_t i = 0; i < loci_of(person) && converted; ++i)
            converted = phenotype_value(person, i, binary, value, stored);
        if (!converted)
            break;
    }
    if (reporter.last_code() != 0)
        return fail();
    if (writing && guess == seen) {
        held.restore();
        return finish_table(in, out, std::move(table), count);
    }
    table.reset();
    if (!rewind_input(in, person)) {
        return fail();
    }
    held.restore();
    table = std::make_unique<dbf_table>(out, 3, nullptr);
    seen.add_fields(*table);
    return fill_table(in, out, std::move(table), true, person, binary);
}

} // namespace

table_creation_kind table_creation = table_creation_kind::speculative;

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
        std::unique_ptr<person_source> person = make_person_source(in.stream(), input_layout, in.name_text());
        if (!person) {
            if (created) {
                std::string name = out.name_text();
                out.close();
                std::remove(name.c_str());
            }
            return reporter.report(report_code::out_of_memory, nullptr);
        }

        if (auto problem = table->layout_problem()) {
            return reporter.report(report_code::bad_input, "%s: the table header does not hold together: %s\n",
                                   out.name_text(), problem->c_str());
        }
        if (table->field_count() != 0)
            return fill_table(in, out, std::move(table), false, *person, binary);
        // A table without columns gets them from the input itself.
        if (table_creation == table_creation_kind::speculative) {
            int64_t input_size = regular_size(in.stream());
            table_backup backup;
            if (input_size >= 0 && backup.keep(out, created))
                return convert_speculating(in, out, *person, input_layout, binary, backup, input_size);
        }
        table_plan plan;
        if (!plan_new_table(in, *person, binary, out, created, plan))
            return 0;
        table = std::make_unique<dbf_table>(out, 3, nullptr);
        plan.add_fields(*table);
        return fill_table(in, out, std::move(table), true, *person, binary);
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, nullptr);
    }
}
