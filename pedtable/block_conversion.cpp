#include "pedtable/block_conversion.h"

#include <cstring>
#include <new>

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
    const void* cr = std::memchr(start, '\r', stop);
    std::size_t length = 0;
    if (cr != nullptr) {
        std::size_t at_cr = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        start[at_cr] = '\n';
        length = at_cr + 1;
        at += at_cr + 1 == stop && lf != nullptr ? length + 1 : length;
    } else {
        length = lf != nullptr ? stop + 1 : rest;
        at += length;
    }
    line = std::span<char>(start, length);
    return true;
}

void take_person(const ped_line& person, const block_recipe& recipe, converted_block& out)
{
    out.plan.take(person);
    if (out.fitting == out.persons && recipe.limit.holds(out.plan))
        ++out.fitting;
    ++out.persons;
}

void convert_lines(std::span<char> text, const block_recipe& recipe, dbf_record* record, ped_line& person,
                   converted_block& out)
{
    const std::size_t record_size = record != nullptr ? record->bytes().size() : 0;
    std::size_t at = 0;
    std::span<char> line;
    while (next_line(text, at, line)) {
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
        bool converted = record != nullptr ? fill_person_record(*record, *recipe.columns, person, *recipe.binary, out.code)
                                           : check_binary_codes(person, *recipe.binary, out.code);
        if (!converted) {
            out.failed = converted_block::failure::binary_code;
            out.person_id.assign(person.id.text());
            return;
        }
        if (record != nullptr)
            std::memcpy(out.records.extend(record_size), record->bytes().data(), record_size);
        take_person(person, recipe, out);
    }
}

} // namespace

void convert_block(std::span<char> text, int read_error, const block_recipe& recipe, dbf_record* record,
                   ped_line& person, converted_block& out)
{
    out.records.clear();
    out.lines = 0;
    out.persons = 0;
    out.fitting = 0;
    out.plan = table_plan{};
    out.failed = converted_block::failure::none;
    try {
        convert_lines(text, recipe, record, person, out);
        if (out.failed == converted_block::failure::none && read_error != 0) {
            out.failed = converted_block::failure::read;
            out.read_error = read_error;
        }
    } catch (const std::bad_alloc&) {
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
        reporter.report(report_code::file_error, "Could not read %.*s: %s\n", static_cast<int>(input_name.size()),
                        input_name.data(), std::strerror(block.read_error));
        break;
    case converted_block::failure::memory:
        throw std::bad_alloc();
    }
}
