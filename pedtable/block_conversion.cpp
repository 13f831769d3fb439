/*
 * Turns one block of text into records and tallies, keeping the first failure in the result.
 * convert_block() clears the result and runs convert_lines(), which cuts, parses and measures each
 * line, then either fills a record or only checks the binary codes. Nothing is reported on the
 * way; report_block_failure() does that later from the stored result. The counts `persons` and
 * `fitting` steer the work: records are made only while the two are equal.
 */
#include "pedtable/block_conversion.h"

#include <array>
#include <cstring>
#include <new>

#include "pedtable/table_records.h"
#include "support/error_reporter.h"

namespace {

// The next line of `text` from `at`, as the line reader gives it: ended
// by a line feed, a carriage return and line feed, or a carriage return
// alone, which all read as one line feed. A block holds no line cut off.
bool next_line(std::span<char> text, std::size_t& at, std::span<char>& line)
{
    if (at == text.size())
        return false;
    char* start = text.data() + at;
    std::size_t rest = text.size() - at;
    const void* lf = std::memchr(start, '\n', rest);
    std::size_t stop = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : rest;
    // Searched only up to the line feed, so that a carriage return of a later line is left for its
    // own turn.
    const void* cr = std::memchr(start, '\r', stop);
    std::size_t length = 0;
    if (cr != nullptr) {
        std::size_t at_cr = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        start[at_cr] = '\n';
        length = at_cr + 1;
        // A carriage return right before the line feed is skipped together with it: "ab\r\ncd"
        // gives "ab\n" and moves `at` by 4, while "ab\rcd" moves it by 3.
        at += at_cr + 1 == stop && lf != nullptr ? length + 1 : length;
    } else {
        length = lf != nullptr ? stop + 1 : rest;
        at += length;
    }
    line = std::span<char>(start, length);
    return true;
}

// Hears what filling a record meets, for the block's person `person`.
struct block_observer {
    converted_block& out;
    // One flag for each column; a new observer for each block starts them at zero.
    std::array<uint8_t, record_columns::fixed_columns + max_loci> dropped_before{};

    void dropped(std::size_t column)
    {
        if (!dropped_before[column]) {
            dropped_before[column] = 1;
            // `persons` is raised only after the record is filled, so here it is this person's
            // index in the block, from 0.
            out.drops.push_back({out.persons, column});
        }
    }
    void sex_code(char code, std::string_view id) { out.sexes.take(code, id); }
};

bool fill(const ped_line& person, dbf_record& record, const block_recipe& recipe, block_observer& seen,
          converted_block& out)
{
    if (!fill_person_record(record, *recipe.columns, person, *recipe.binary, out.code, seen))
        return false;
    const std::span<const char> bytes = record.bytes();
    // The bytes are copied out because the same record is filled again for the next person.
    // `fitting` rises only once they are in, which keeps it equal to the number of records held.
    std::memcpy(out.records.extend(bytes.size()), bytes.data(), bytes.size());
    ++out.fitting;
    return true;
}

void convert_lines(std::span<char> text, const block_recipe& recipe, dbf_record* record, ped_line& person,
                   converted_block& out)
{
    block_observer seen{out};
    std::size_t at = 0;
    std::span<char> line;
    while (next_line(text, at, line)) {
        // Blank lines count too, so that a failure is reported at its true line number.
        ++out.lines;
        ped_line_status status = parse_ped_line(line, *recipe.format, person);
        if (status == ped_line_status::blank)
            continue;
        if (status != ped_line_status::person) {
            out.failed = converted_block::failure::line;
            out.status = status;
            out.line = person;
            return;
        }
        // Measured before the limit is tested, so that the test covers this person's own needs.
        out.plan.take(person);
        // Records while every person so far fits; then checks only.
        const bool filling = record != nullptr && out.fitting == out.persons && recipe.limit.holds(out.plan);
        // Once a person gets no record, `fitting` stays behind for good: with both at 5, a sixth
        // person that does not fit leaves 6 and 5, and no later person of the block is filled.
        if (filling ? !fill(person, *record, recipe, seen, out)
                    : !check_binary_codes(person, *recipe.binary, out.code)) {
            out.failed = converted_block::failure::binary_code;
            out.person_id.assign(person.id.text());
            return;
        }
        ++out.persons;
    }
}

} // namespace

void convert_block(std::span<char> text, int read_error, const block_recipe& recipe, dbf_record* record,
                   ped_line& person, converted_block& out)
{
    // `out` may hold an earlier block's results. The details of a failure are not cleared, so they
    // mean something only under the matching value of `failed`.
    out.records.clear();
    out.beyond_ascii = false;
    out.lines = 0;
    out.persons = 0;
    out.fitting = 0;
    out.plan = table_plan{};
    out.drops.clear();
    out.sexes.restart();
    out.failed = converted_block::failure::none;
    try {
        convert_lines(text, recipe, record, person, out);
        out.beyond_ascii = table_records::any_beyond_ascii(out.records.bytes());
        // A failure within the lines comes earlier in the input than the read error, so it is
        // kept.
        if (out.failed == converted_block::failure::none && read_error != 0) {
            out.failed = converted_block::failure::read;
            out.read_error = read_error;
        }
    } catch (const std::bad_alloc&) {
        // Held in the result until report_block_failure() throws it again.
        out.failed = converted_block::failure::memory;
    }
}

void report_block_failure(const converted_block& block, const ped_line_format& format, std::string_view input_name,
                          int64_t lines_before)
{
    const line_place where{input_name, lines_before + block.lines};
    switch (block.failed) {
    case converted_block::failure::none:
        break;
    case converted_block::failure::line:
        report_ped_line(block.status, block.line, format, where);
        break;
    case converted_block::failure::binary_code:
        report_binary_code(block.code, block.person_id, where);
        break;
    case converted_block::failure::read:
        // The precision bounds the name, since a view need not end in a NUL.
        reporter.report(report_code::file_error, "Could not read %.*s: %s\n", static_cast<int>(input_name.size()),
                        input_name.data(), std::strerror(block.read_error));
        break;
    case converted_block::failure::memory:
        throw std::bad_alloc();
    }
}
