#include "pedigree/ped_line.h"

#include <climits>

#include "support/error_reporter.h"

namespace {

bool white(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Writes `value` as "%03d" formats it; returns the characters written.
std::size_t put_03d(std::span<char, 11> out, int32_t value)
{
    if (value >= 0 && value <= 999) {
        // Nearly every pedigree and person number.
        out[0] = static_cast<char>('0' + value / 100);
        out[1] = static_cast<char>('0' + value / 10 % 10);
        out[2] = static_cast<char>('0' + value % 10);
        return 3;
    }
    char digits[10];
    std::size_t n = 0;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t length = 0;
    if (value < 0)
        out[length++] = '-';
    for (std::size_t width = length + n; width < 3; ++width)
        out[length++] = '0';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}

bool fits_32_bits(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

void build_identifiers(ped_line& out)
{
    const auto& n = out.scan.numbers;
    auto pedigree = static_cast<int32_t>(n[0]);
    out.id.build(pedigree, static_cast<int32_t>(n[1]));
    // A missing parent is the empty text.
    out.father_id.clear();
    out.mother_id.clear();
    if (n[2] != 0)
        out.father_id.build(pedigree, static_cast<int32_t>(n[2]));
    if (n[3] != 0)
        out.mother_id.build(pedigree, static_cast<int32_t>(n[3]));
}

// The phenotype text as a writable part of the line it was scanned from.
std::span<char> phenotype_text(std::span<char> line, std::string_view scanned)
{
    auto start = static_cast<std::size_t>(scanned.data() - line.data());
    return line.subspan(start, scanned.size());
}

} // namespace

void identifier::build(int32_t pedigree_number, int32_t number)
{
    length_ = put_03d(std::span<char, 11>(text_.data(), 11), pedigree_number);
    length_ += put_03d(std::span<char, 11>(text_.data() + length_, 11), number);
}

bool split_phenotypes(std::span<char> text, std::span<std::string_view> phenotypes, int16_t& count)
{
    // Plain locals: a store through a char pointer may alias anything, and
    // would make the compiler reload every member on every character.
    char* const base = text.data();
    const std::size_t n = text.size();
    std::size_t stored = 0;
    std::size_t start = 0;
    std::size_t written = 0;
    std::size_t i = 0;
    bool fits = true;
    while (i < n) {
        if (!white(base[i])) {
            // Never ahead of the reading, so the text can be its own target.
            base[written++] = base[i++];
        } else if (i + 1 < n && white(base[i + 1])) {
            if (stored == phenotypes.size()) {
                fits = false;
                break;
            }
            phenotypes[stored++] = std::string_view(base + start, written - start);
            start = written;
            while (i < n && white(base[i]))
                ++i;
        } else {
            ++i;
        }
    }
    if (fits && written != start) {
        if (stored == phenotypes.size())
            fits = false;
        else
            phenotypes[stored++] = std::string_view(base + start, written - start);
    }
    count = static_cast<int16_t>(stored);
    return fits;
}

ped_line_status parse_ped_line(std::span<char> line, const ped_line_format& format, ped_line& out)
{
    std::string_view text(line.data(), line.size());
    out.phenotype_count = 0;
    if (text.find('\0') != std::string_view::npos)
        return ped_line_status::holds_nul;
    int converted = scan_ped_line(text, format.leading, format.trailing, out.scan);
    out.phenotype_count = 0;
    if (converted == 0)
        return ped_line_status::blank;
    if (converted < format.fields())
        return ped_line_status::too_few_fields;
    for (int k = 0; k < format.leading + format.trailing; ++k) {
        if (!fits_32_bits(out.scan.numbers[static_cast<std::size_t>(k)])) {
            out.bad_number = k;
            return ped_line_status::number_too_big;
        }
    }
    out.sex = out.scan.sex == '1' ? 'M' : 'F';
    build_identifiers(out);
    if (converted == format.fields())
        return ped_line_status::person;
    if (!split_phenotypes(phenotype_text(line, out.scan.phenotypes), out.phenotypes, out.phenotype_count))
        return ped_line_status::too_many_phenotypes;
    return ped_line_status::person;
}

int16_t report_ped_line(ped_line_status status, const ped_line& line, const ped_line_format& format)
{
    switch (status) {
    case ped_line_status::holds_nul:
        return reporter.report(2, "Bad %s file format: a line holds a NUL byte, which no text file does\n",
                               format.layout);
    case ped_line_status::too_few_fields:
        return reporter.report(2, "Bad %s file format", format.layout);
    case ped_line_status::number_too_big: {
        std::string_view written = line.scan.number_text[static_cast<std::size_t>(line.bad_number)];
        return reporter.report(2, "Bad %s file format: the number %.*s does not fit in 32 bits\n", format.layout,
                               static_cast<int>(written.size()), written.data());
    }
    case ped_line_status::too_many_phenotypes: {
        std::string_view id = line.id.text();
        return reporter.report(2, "Person %.*s has more than %d phenotypes\n", static_cast<int>(id.size()),
                               id.data(), ped_line::max_phenotypes);
    }
    case ped_line_status::blank:
    case ped_line_status::person:
        break;
    }
    return 0;
}
