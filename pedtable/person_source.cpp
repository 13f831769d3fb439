#include "pedtable/person_source.h"

#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "pedtable/conversion_switches.h"
#include "support/error_reporter.h"

person_source::person_source(std::FILE* input, int16_t layout, std::string name)
    : reader_(input), name_(std::move(name)), format_(layout == layout_ppd ? ppd_format : ped_format)
{
}

ped_line_status person_source::next_line()
{
    std::span<char> text;
    ped_line_status status = ped_line_status::blank;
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
    if (status != ped_line_status::blank)
        report_ped_line(status, line_, format_);
    else if (reader_.failed())
        reporter.report(2, "Could not read %s: %s\n", name_.c_str(), std::strerror(reader_.error_number()));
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
    reader_.next(text);
}

std::unique_ptr<person_source> make_person_source(std::FILE* input, int16_t layout, std::string name)
{
    try {
        return std::unique_ptr<person_source>(new person_source(input, layout, std::move(name)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
