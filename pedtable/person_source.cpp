/*
 * Feeds persons one at a time from the line reader into a single ped_line, which each read
 * overwrites. read() and next_quietly() both advance through next_line(); the first reports what
 * stopped it, the second only tells the kinds of line apart.
 */
#include "pedtable/person_source.h"

#include <cstring>
#include <new>
#include <span>

#include "pedtable/conversion_switches.h"
#include "support/error_reporter.h"

person_source::person_source(std::FILE* input, int16_t layout, std::string_view file_name)
    : reader_(input), format_(layout == layout_ppd ? ppd_format : ped_format), file_name_(file_name)
{
}

ped_line_status person_source::next_line()
{
    std::span<char> text;
    ped_line_status status = ped_line_status::blank;
    // Blank means a line to skip inside this loop but the end of the input to the callers; the
    // loop keeps the first meaning from getting out.
    while (status == ped_line_status::blank) {
        if (!reader_.next(text))
            return ped_line_status::blank;
        status = parse_ped_line(text, format_, line_);
    }
    return status;
}

bool person_source::read()
{
    ped_line_status status = next_line();
    if (status == ped_line_status::person)
        return true;
    // With a blank status no line was left, and only failed() tells a read error from the plain
    // end, which passes without a message.
    if (status != ped_line_status::blank)
        report_ped_line(status, line_, format_, {file_name_, reader_.line_number()});
    else if (reader_.failed())
        reporter.report(report_code::file_error, "Could not read %.*s: %s\n", static_cast<int>(file_name_.size()),
                        file_name_.data(), std::strerror(reader_.error_number()));
    return false;
}

bool person_source::next_quietly(bool& is_person)
{
    ped_line_status status = next_line();
    is_person = status == ped_line_status::person;
    return status != ped_line_status::blank;
}

void person_source::skip_line()
{
    std::span<char> text;
    // The result can be ignored: at the end there is nothing to drop, and line_ keeps the person
    // parsed before.
    reader_.next(text);
}

std::unique_ptr<person_source> make_person_source(std::FILE* input, int16_t layout, std::string_view file_name)
{
    try {
        return std::unique_ptr<person_source>(new person_source(input, layout, file_name));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
