/*
 * Cuts a fixed-column line into the fields of a person record and builds the identifiers from
 * them. input() fetches a line and passes it to read(), which stores the columns, reduces the
 * codes to their first words and only then joins them into identifiers. key_of() applies the same
 * column rules without making a record, so a change to the layout in read() must be made there
 * too.
 */
#include "pedigree/tarvik_person.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

// One "%N[^\n]" at `at` of a line whose line feed is cut off: false (and
// nothing stored) when the line ends there.
bool take_columns(std::string_view line, std::size_t& at, std::size_t width, std::string& field)
{
    // The position moves on only by what was taken. In a line of 10 characters, widths 8 and 4
    // take 8 and then 2, and the next call finds the end.
    if (at >= line.size())
        return false;
    const std::size_t n = std::min(width, line.size() - at);
    if (n == 0)
        return false;
    field.assign(line.substr(at, n));
    at += n;
    return true;
}

std::string first_word(std::string_view text)
{
    return std::string(first_word_of(text));
}

// The columns of a line with its line feed: up to the first NUL, and up to
// the line feed; `length` is the first with the line feed, which decides
// the marker entries a line reaches.
std::string_view columns_of(std::string_view text, std::size_t& length)
{
    // For "ab" with its line feed the length is 3 and the columns returned are "ab".
    std::string_view line = text.substr(0, text.find('\0'));
    length = line.size();
    return line.substr(0, line.find('\n'));
}

std::string_view cut_columns(std::string_view line, std::size_t at, std::size_t width)
{
    // substr() throws when its start lies past the end, so a short line gives an empty view
    // instead.
    return at >= line.size() ? std::string_view() : line.substr(at, width);
}

// The name ends at its first blank, while the phenotype loses only its trailing blanks, since
// blanks before or between alleles keep their columns.
void read_marker(std::string_view line, std::size_t at, marker_entry& entry)
{
    if (!take_columns(line, at, 4, entry.marker_name))
        return;
    take_columns(line, at, 8, entry.marker_phenotype);
    if (auto blank = entry.marker_name.find(' '); blank != std::string::npos)
        entry.marker_name.erase(blank);
    auto last = entry.marker_phenotype.find_last_not_of(' ');
    // A phenotype of blanks only has no last character to keep and becomes empty.
    entry.marker_phenotype.erase(last == std::string::npos ? 0 : last + 1);
}

} // namespace

// The base starts empty because the assignment copies it as well; copying it here too would take
// the marriages twice over.
tarvik_person::tarvik_person(const tarvik_person& other) : person()
{
    *this = other;
}

tarvik_person& tarvik_person::operator=(const tarvik_person& other)
{
    if (this == &other)
        return *this;
    // Also takes over the marriages and their counts. It reports its own lack of memory and
    // returns normally, so the fields below are still copied.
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
        record_line = other.record_line;
    } catch (const std::bad_alloc&) {
        // The record may now hold a mixture: fields assigned before the failure are the other's,
        // the rest its own.
        reporter.report(report_code::out_of_memory, "Out of memory in tarvik_person::operator=()");
    }
    return *this;
}

std::string tarvik_person::family_word() const
{
    return first_word(family);
}

// Returns 0 when no line could be read, otherwise what read() returns.
int16_t tarvik_person::input(file_handle& file)
{
    std::string buffer;
    try {
        if (!file.read_line(buffer))
            return 0;
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, "Out of memory in tarvik_person::input()");
    }
    return read(buffer);
}

int16_t tarvik_person::read(std::string_view text)
{
    try {
        std::size_t length = 0;
        const std::string_view line = columns_of(text, length);

        // Fields and widths run in parallel and must keep the same order. The widths add up to 76,
        // the fixed part after which the markers start.
        std::string* fields[] = {&family,     &individual, &proband_status, &free_text,
                                 &short_text, &sex_code,   &father_code,    &mother_code};
        const std::size_t widths[] = {8, 4, 1, 48, 6, 1, 4, 4};
        std::size_t at = 0;
        // Stops at the first field the line does not reach; that field and those after it keep
        // what they held.
        for (std::size_t k = 0; k < 8 && take_columns(line, at, widths[k], *fields[k]); ++k) {
        }
        for (std::size_t i = 0; i < max_markers; ++i) {
            markers[i] = marker_entry{};
            std::size_t start = fixed_part + marker_width * i;
            // Entries start at 76, 88, 100 and so on. The length counts the line feed, so 87
            // characters and a line feed still reach the entry at 88, which stays empty.
            if (length < start)
                break;
            read_marker(line, start, markers[i]);
        }
        // The codes must lose their blanks before they are joined: family "FAM1    " and
        // individual "3   " give "FAM13".
        individual = first_word(individual);
        father_code = first_word(father_code);
        mother_code = first_word(mother_code);
        const std::string word = family_word();
        id = word + individual;
        // An empty code gives no identifier; joined anyway, it would be the bare family word.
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

// The views point into the given text, which must outlive the key. The loop stops by the same
// length rule as read(), so both see the same marker entries.
tarvik_key tarvik_person::key_of(std::string_view text)
{
    std::size_t length = 0;
    const std::string_view line = columns_of(text, length);
    tarvik_key key;
    key.family_word = first_word_of(cut_columns(line, 0, 8));
    key.individual = first_word_of(cut_columns(line, 8, 4));
    for (std::size_t i = 0; i < max_markers; ++i) {
        const std::size_t start = fixed_part + marker_width * i;
        if (length < start)
            break;
        std::string_view name = cut_columns(line, start, 4);
        key.marker_names[i] = name.substr(0, name.find(' '));
    }
    return key;
}
