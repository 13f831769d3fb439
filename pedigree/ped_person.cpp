/*
 * Reads PED and PPD person lines into persons and writes them back in the same field order. Both
 * input overrides go through read_person, which parses a line, stores the numbers through the
 * virtual store_numbers and then takes the sex, identifiers and phenotypes. Both output overrides
 * build the whole line in output_line_ before one write. Reading does not set a phenotype's kind,
 * yet append_phenotypes chooses the spacing by it, so kinds other than the default must be set
 * separately.
 */
#include "pedigree/ped_person.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "pedigree/ped_line.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/line_end.h"

namespace {

// Saturates instead of wrapping, so 3000000000 becomes 2147483647.
int32_t clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// "%<width>d" and then `after`, without a formatted-output call per number:
// a pedigree file of a million persons has ten million of them.
void append_number(std::string& out, std::size_t width, int32_t value, const char* after)
{
    // Padding, digits and what follows are made in place and appended once;
    // `width` and `after` are short.
    char text[48];
    char digits[16];
    const std::size_t n =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    // The width is a minimum: 7 in width 3 becomes two blanks and 7, while 1234 is written whole.
    const std::size_t pad = n < width ? width - n : 0;
    std::size_t at = 0;
    for (; at < pad; ++at)
        text[at] = ' ';
    std::memcpy(text + at, digits, n);
    at += n;
    for (; *after != '\0'; ++after)
        text[at++] = *after;
    out.append(text, at);
}

void write(file_handle& file, const std::string& bytes)
{
    if (file.stream() != nullptr)
        std::fwrite(bytes.data(), 1, bytes.size(), file.stream());
}

} // namespace

ped_person::ped_person(const ped_person& other) : person()
{
    *this = other;
}

// Slots from the count up keep what they held, and line_ and output_line_ are not copied, being
// mere work space. The clamp keeps the loop inside the array whatever the public count says. A
// text that cannot be copied becomes none, and the copying goes on.
ped_person& ped_person::operator=(const ped_person& other)
{
    if (this == &other)
        return *this;
    person::operator=(other);
    phenotype_count = other.phenotype_count;
    pedigree_number = other.pedigree_number;
    person_number = other.person_number;
    father_number = other.father_number;
    mother_number = other.mother_number;
    for (int i = 0; i < std::clamp<int>(phenotype_count, 0, max_phenotypes); ++i) {
        auto& slot = phenotypes[static_cast<std::size_t>(i)];
        const auto& from = other.phenotypes[static_cast<std::size_t>(i)];
        try {
            slot.text = from.text;
        } catch (const std::bad_alloc&) {
            slot.text.reset();
        }
        slot.kind = from.kind;
    }
    return *this;
}

// The kind is kept even when the copy fails. phenotype_count is not raised here, so the caller
// must set it for the slot to be written or copied.
int16_t ped_person::set_phenotype(int16_t index, const owned_text& text, int16_t kind)
{
    auto& slot = phenotypes[static_cast<std::size_t>(index)];
    slot.kind = kind;
    slot.text.reset();
    try {
        slot.text = text;
    } catch (const std::bad_alloc&) {
        slot.text.reset();
        return 0;
    }
    return 1;
}

// An empty view gives a text that is present but empty, whereas the overload above can also store
// none.
int16_t ped_person::set_phenotype(int16_t index, std::string_view text, int16_t kind)
{
    auto& slot = phenotypes[static_cast<std::size_t>(index)];
    slot.kind = kind;
    slot.text.reset();
    try {
        slot.text.emplace(text);
    } catch (const std::bad_alloc&) {
        slot.text.reset();
        return 0;
    }
    return 1;
}

// The first four fields of both formats are these numbers, so `converted` bounds the loop
// directly. A short line overwrites only the fields it has.
void ped_person::store_numbers(const ped_line_scan& scan)
{
    int32_t* fields[] = {&pedigree_number, &person_number, &father_number, &mother_number};
    for (int k = 0; k < 4 && k < scan.converted; ++k)
        *fields[k] = clamp32(scan.numbers[static_cast<std::size_t>(k)]);
}

// Fields five to seven are the pointers. The proband is the ninth field, after the sex, yet sits
// in numbers[7] because the sex takes no slot.
void ppd_person::store_numbers(const ped_line_scan& scan)
{
    ped_person::store_numbers(scan);
    int32_t* fields[] = {&first_offspring, &next_paternal_sibling, &next_maternal_sibling};
    for (int k = 4; k < 7 && k < scan.converted; ++k)
        *fields[k - 4] = clamp32(scan.numbers[static_cast<std::size_t>(k)]);
    // The proband follows the sex character.
    if (scan.converted >= 9)
        proband = clamp32(scan.numbers[7]);
}

void ped_person::take_identifiers(const ped_line& line)
{
    try {
        assign_text(id, line.id.text());
        assign_text(father_id, line.father_id.text());
        assign_text(mother_id, line.mother_id.text());
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in %s::input()", class_name());
    }
}

// Only texts are replaced; each slot keeps its kind, so a person whose kinds were set once can
// read line after line.
void ped_person::take_phenotypes(const ped_line& line)
{
    phenotype_count = line.phenotype_count;
    for (int i = 0; i < phenotype_count; ++i) {
        auto& slot = phenotypes[static_cast<std::size_t>(i)];
        try {
            assign_text(slot.text, line.phenotypes[static_cast<std::size_t>(i)]);
        } catch (const std::bad_alloc&) {
            slot.text.reset();
        }
    }
}

int16_t ped_person::read_person(file_handle& file, const ped_line_format& format)
{
    ped_line line;
    ped_line_status status = ped_line_status::blank;
    while (status == ped_line_status::blank) {
        if (!file.read_line(line_))
            return 0;
        status = parse_ped_line(line_, format, line);
    }
    // Comes before the status test, so a line refused just below still leaves its numbers in the
    // person, while sex, identifiers and phenotypes stay as they were.
    store_numbers(line.scan);
    if (status == ped_line_status::holds_nul || status == ped_line_status::too_few_fields ||
        status == ped_line_status::number_too_big) {
        report_ped_line(status, line, format, {file.name_text(), file.lines_read()});
        return 0;
    }
    sex = line.sex;
    take_identifiers(line);
    take_phenotypes(line);
    // This failure is reported only after the person has been filled, so what was taken from the
    // line is there although 0 is returned.
    if (status == ped_line_status::too_many_phenotypes) {
        report_ped_line(status, line, format, {file.name_text(), file.lines_read()});
        return 0;
    }
    return 1;
}

int16_t ped_person::input(file_handle& file)
{
    return read_person(file, ped_format);
}

int16_t ppd_person::input(file_handle& file)
{
    return read_person(file, ppd_format);
}

// Text 210 comes out as "210 " when quantitative or numbered, "2 10 " as affection and "2 1 0 "
// for other kinds. One more blank parts a phenotype from the next, but none follows the last. A
// slot without a text counts as empty.
void ped_person::append_phenotypes(std::string& out) const
{
    for (int i = 0; i < phenotype_count; ++i) {
        const auto& slot = phenotypes[static_cast<std::size_t>(i)];
        std::string_view text = slot.text ? std::string_view(*slot.text) : std::string_view();
        switch (slot.kind) {
        case quantitative:
        case numbered_alleles:
            out.append(text).push_back(' ');
            break;
        case affection:
            // The status, then its liability class; an empty text writes
            // only the blank rather than a NUL byte.
            if (!text.empty()) {
                out.push_back(text[0]);
                out.push_back(' ');
                out.append(text.substr(1));
            }
            out.push_back(' ');
            break;
        default:
            for (char c : text) {
                out.push_back(c);
                out.push_back(' ');
            }
            break;
        }
        if (i + 1 < phenotype_count)
            out.push_back(' ');
    }
}

void ped_person::append_trailer(std::string& out) const
{
    out.append("  <<- ").append(text_or_empty(id)).append(line_end);
}

// The line is made in a buffer the person keeps and written at once: a
// pedigree file of a million persons is a million of these.
int16_t ped_person::output(file_handle& file)
{
    std::string& out = output_line_;
    out.clear();
    append_number(out, 2, pedigree_number, "  ");
    append_number(out, 3, person_number, " ");
    append_number(out, 3, father_number, " ");
    append_number(out, 3, mother_number, " ");
    // Anything but 'M' is written as 2, including the 'X' of a person whose sex was not given.
    append_number(out, 2, sex == 'M' ? 1 : 2, "  ");
    append_phenotypes(out);
    append_trailer(out);
    write(file, out);
    return 1;
}

int16_t ppd_person::output(file_handle& file)
{
    std::string& out = output_line_;
    out.clear();
    append_number(out, 2, pedigree_number, "  ");
    // The order must match ppd_person::store_numbers, or a written file would read back with its
    // pointers exchanged.
    for (int32_t v : {person_number, father_number, mother_number, first_offspring, next_paternal_sibling,
                      next_maternal_sibling})
        append_number(out, 3, v, " ");
    append_number(out, 2, sex == 'M' ? 1 : 2, " ");
    append_number(out, 2, proband, "  ");
    append_phenotypes(out);
    append_trailer(out);
    write(file, out);
    return 1;
}
