#include "pedtable/person_source.h"

#include <new>
#include <span>

#include "pedtable/conversion_switches.h"

person_source::person_source(std::FILE* input, int16_t layout)
    : reader_(input), format_(layout == layout_ppd ? ppd_format : ped_format)
{
}

bool person_source::read()
{
    std::span<char> text;
    ped_line_status status = ped_line_status::blank;
    while (status == ped_line_status::blank) {
        if (!reader_.next(text))
            return false;
        status = parse_ped_line(text, format_, line_);
    }
    if (status == ped_line_status::person)
        return true;
    report_ped_line(status, line_, format_);
    return false;
}

bool person_source::next_quietly(bool& is_person)
{
    std::span<char> text;
    ped_line_status status = ped_line_status::blank;
    while (status == ped_line_status::blank) {
        if (!reader_.next(text))
            return false;
        status = parse_ped_line(text, format_, line_);
    }
    is_person = status == ped_line_status::person;
    return true;
}

void person_source::skip_line()
{
    std::span<char> text;
    reader_.next(text);
}

std::unique_ptr<person_source> make_person_source(std::FILE* input, int16_t layout)
{
    try {
        return std::unique_ptr<person_source>(new person_source(input, layout));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
