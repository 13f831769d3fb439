#include "pedigree/tarvik_person.h"

#include <new>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

// One "%N[^\n]" at `at`: false (and nothing stored) when the line ends there.
bool take_columns(std::string_view line, std::size_t& at, std::size_t width, std::string& field)
{
    std::size_t n = 0;
    while (n < width && at + n < line.size() && line[at + n] != '\n')
        ++n;
    if (n == 0)
        return false;
    field.assign(line.substr(at, n));
    at += n;
    return true;
}

std::string first_word(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && is_white_space(text[i]))
        ++i;
    std::size_t j = i;
    while (j < text.size() && !is_white_space(text[j]))
        ++j;
    return std::string(text.substr(i, j - i));
}

void read_marker(std::string_view line, std::size_t at, marker_entry& entry)
{
    if (!take_columns(line, at, 4, entry.marker_name))
        return;
    take_columns(line, at, 8, entry.marker_phenotype);
    if (auto blank = entry.marker_name.find(' '); blank != std::string::npos)
        entry.marker_name.erase(blank);
    auto last = entry.marker_phenotype.find_last_not_of(' ');
    entry.marker_phenotype.erase(last == std::string::npos ? 0 : last + 1);
}

} // namespace

tarvik_person::tarvik_person(const tarvik_person& other) : person()
{
    *this = other;
}

tarvik_person& tarvik_person::operator=(const tarvik_person& other)
{
    if (this == &other)
        return *this;
    person::operator=(other);
    try {
        sequence = other.sequence;
        family = other.family;
        individual = other.individual;
        proband_status = other.proband_status;
        free_text = other.free_text;
        short_text = other.short_text;
        sex_code = other.sex_code;
        father_code = other.father_code;
        mother_code = other.mother_code;
        markers = other.markers;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in tarvik_person::operator=()");
    }
    return *this;
}

std::string tarvik_person::family_word() const
{
    return first_word(family);
}

int16_t tarvik_person::input(file_handle& file)
{
    std::string buffer;
    try {
        if (!file.read_line(buffer))
            return 0;
        std::string_view line(buffer.c_str());

        std::string* fields[] = {&family, &individual, &proband_status, &free_text,
                                 &short_text, &sex_code, &father_code, &mother_code};
        const std::size_t widths[] = {8, 4, 1, 48, 6, 1, 4, 4};
        std::size_t at = 0;
        for (std::size_t k = 0; k < 8 && take_columns(line, at, widths[k], *fields[k]); ++k) {
        }
        for (std::size_t i = 0; i < max_markers; ++i) {
            markers[i] = marker_entry{};
            std::size_t start = fixed_part + marker_width * i;
            if (line.size() < start)
                break;
            read_marker(line, start, markers[i]);
        }
        individual = first_word(individual);
        father_code = first_word(father_code);
        mother_code = first_word(mother_code);
        const std::string word = family_word();
        id = word + individual;
        if (!father_code.empty())
            father_id = word + father_code;
        if (!mother_code.empty())
            mother_id = word + mother_code;
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, "Out of memory in tarvik_person::input()");
    }
    // An empty sex code gives a blank, never a NUL character.
    sex = sex_code.empty() ? ' ' : sex_code[0];
    return 1;
}
