#include "pedigree/ped_line.h"

#include <climits>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "support/ascii.h"
#include "support/error_reporter.h"

namespace {

bool white(char c)
{
    return is_white_space(c);
}

// "%03d" of 0 to 999, three characters each.
constexpr std::array<char, 3000> three_digits = [] {
    std::array<char, 3000> table{};
    for (int v = 0; v < 1000; ++v) {
        table[static_cast<std::size_t>(3 * v)] = static_cast<char>('0' + v / 100);
        table[static_cast<std::size_t>(3 * v + 1)] = static_cast<char>('0' + v / 10 % 10);
        table[static_cast<std::size_t>(3 * v + 2)] = static_cast<char>('0' + v % 10);
    }
    return table;
}();

// The index of the first NUL or line feed of the text, or its size.
std::size_t first_nul_or_line_feed(const char* text, std::size_t size)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i nul = _mm_setzero_si128();
    const __m128i line_feed = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, line_feed)));
        if (hits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
#endif
    for (; i < size; ++i)
        if (text[i] == '\0' || text[i] == '\n')
            return i;
    return size;
}

// Writes `value` as "%03d" formats it; returns the characters written.
std::size_t put_03d(std::span<char, 11> out, int32_t value)
{
    if (value >= 0 && value <= 999) {
        // Nearly every pedigree and person number.
        std::memcpy(out.data(), three_digits.data() + 3 * value, 3);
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
        // A run of non-white characters moves down to the end of what is
        // kept; never ahead of the reading, so the text is its own target.
        for (char c; i < n && !white(c = base[i]); ++i)
            base[written++] = c;
        if (i == n)
            break;
        // base[i] is white: alone it joins, with another it separates.
        if (i + 1 < n && white(base[i + 1])) {
            if (stored == phenotypes.size()) {
                fits = false;
                break;
            }
            phenotypes[stored++] = std::string_view(base + start, written - start);
            start = written;
            for (i += 2; i < n && white(base[i]); ++i) {
            }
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
    // One look at each byte finds a NUL and the line feed; a line from a
    // reader has its only line feed at its end.
    std::size_t first_line_feed = first_nul_or_line_feed(text.data(), text.size());
    if (first_line_feed == text.size())
        first_line_feed = std::string_view::npos;
    else if (text[first_line_feed] == '\0')
        return ped_line_status::holds_nul;
    else if (first_line_feed + 1 < text.size() && text.find('\0', first_line_feed) != std::string_view::npos)
        return ped_line_status::holds_nul;
    int converted = scan_ped_line(text, format.leading, format.trailing, out.scan, first_line_feed);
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

int16_t report_ped_line(ped_line_status status, const ped_line& line, const ped_line_format& format,
                        const line_place& where)
{
    const auto file_length = static_cast<int>(where.file.size());
    const auto line_number = static_cast<long long>(where.line);
    switch (status) {
    case ped_line_status::holds_nul:
        return reporter.report(report_code::bad_input,
                               "%.*s:%lld: Bad %s file format: a line holds a NUL byte, which no text file does\n",
                               file_length, where.file.data(), line_number, format.layout);
    case ped_line_status::too_few_fields:
        return reporter.report(report_code::bad_input, "Bad %s file format", format.layout);
    case ped_line_status::number_too_big: {
        std::string_view written = line.scan.number_text[static_cast<std::size_t>(line.bad_number)];
        return reporter.report(report_code::bad_input,
                               "%.*s:%lld: Bad %s file format: the number %.*s does not fit in 32 bits\n",
                               file_length, where.file.data(), line_number, format.layout,
                               static_cast<int>(written.size()), written.data());
    }
    case ped_line_status::too_many_phenotypes: {
        std::string_view id = line.id.text();
        return reporter.report(report_code::bad_input, "Person %.*s has more than %d phenotypes\n",
                               static_cast<int>(id.size()), id.data(), ped_line::max_phenotypes);
    }
    case ped_line_status::blank:
    case ped_line_status::person:
        break;
    }
    return 0;
}
