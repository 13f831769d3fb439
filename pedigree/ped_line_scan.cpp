/*
 * Moves a cursor through a PED or PPD line and converts its fields from left to right, stopping at
 * the first one that is missing. The four-argument scan_ped_line cuts the line at a NUL, finds the
 * line feed and leaves the rest to the five-argument one. Numbers and sex beyond the converted
 * count keep what the caller's record held before, so they count only up to `converted`. The
 * stored views point into the scanned line, which must outlive them.
 */
#include "pedigree/ped_line_scan.h"
#include "support/ascii.h"

#include <climits>

namespace {

bool white(char c)
{
    return is_white_space(c);
}

struct cursor {
    std::string_view text;
    std::size_t at = 0;

    bool done() const { return at >= text.size(); }
    void skip_white()
    {
        while (!done() && white(text[at]))
            ++at;
    }
};

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a run of more than 19 decimal digits; `overflow` when it
// passes 64 bits.
uint64_t long_magnitude(const char* digits, const char* end, bool& overflow)
{
    uint64_t magnitude = 0;
    overflow = false;
    for (; digits < end; ++digits) {
        unsigned d = static_cast<unsigned>(*digits - '0');
        // Tests before multiplying, so the sum cannot wrap: at 1844674407370955161 a next digit 5
        // still fits and gives UINT64_MAX, while 6 sets `overflow`.
        if (magnitude > (UINT64_MAX - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
    }
    return magnitude;
}

// One " %ld": white space, an optional sign, at least one digit. The digits
// are summed as they are found; up to 19 cannot pass 64 bits, so only a
// longer run is summed again with checks.
bool scan_number(cursor& c, int64_t& value, std::string_view& written)
{
    c.skip_white();
    const char* const begin = c.text.data();
    const char* const end = begin + c.text.size();
    const char* const start = begin + c.at;
    const char* p = start;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    const char* const digits = p;
    uint64_t magnitude = 0;
    while (p < end && digit(*p)) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    // A sign without digits is no number; the cursor then stays before the sign.
    if (p == digits)
        return false;
    // A negative number may reach the magnitude 9223372036854775808, one more than a positive one.
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    if (p - digits > 19) {
        bool overflow = false;
        magnitude = long_magnitude(digits, p, overflow);
        if (overflow)
            magnitude = limit;
    }
    if (magnitude > limit)
        magnitude = limit;
    // Negating while unsigned lets the magnitude 9223372036854775808 become INT64_MIN, which has
    // no positive int64_t counterpart.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    written = std::string_view(start, static_cast<std::size_t>(p - start));
    c.at = static_cast<std::size_t>(p - begin);
    return true;
}

} // namespace

int scan_ped_line(std::string_view line, int leading, int trailing, ped_line_scan& out)
{
    if (std::size_t nul = line.find('\0'); nul != std::string_view::npos)
        line = line.substr(0, nul);
    return scan_ped_line(line, leading, trailing, out, line.find('\n'));
}

int scan_ped_line(std::string_view line, int leading, int trailing, ped_line_scan& out,
                  std::size_t first_line_feed)
{
    cursor c{line};
    out.converted = 0;
    out.phenotypes = {};
    // Runs on through both loops, since the sex takes no slot: a PPD line fills 0 to 6 and then 7.
    // `leading` plus `trailing` may be 8 at most.
    int slot = 0;
    for (int k = 0; k < leading; ++k, ++slot) {
        if (!scan_number(c, out.numbers[slot], out.number_text[slot]))
            return out.converted;
        ++out.converted;
    }
    c.skip_white();
    if (c.done())
        return out.converted;
    out.sex = c.text[c.at++];
    ++out.converted;
    for (int k = 0; k < trailing; ++k, ++slot) {
        if (!scan_number(c, out.numbers[slot], out.number_text[slot]))
            return out.converted;
        ++out.converted;
    }
    c.skip_white();
    // The white space skipped may have crossed the first line feed.
    std::size_t end = first_line_feed >= c.at ? first_line_feed : line.find('\n', c.at);
    if (end == std::string_view::npos)
        end = line.size();
    // An empty rest is not a converted field, as %[ needs at least one character.
    if (c.at >= end)
        return out.converted;
    out.phenotypes = line.substr(c.at, end - c.at);
    ++out.converted;
    return out.converted;
}
