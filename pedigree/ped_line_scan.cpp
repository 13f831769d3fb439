#include "pedigree/ped_line_scan.h"

#include <climits>

namespace {

bool white(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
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

// The value of a run of decimal digits; `overflow` when it passes 64 bits.
uint64_t magnitude_of(std::string_view digits, bool& overflow)
{
    uint64_t magnitude = 0;
    overflow = false;
    // Up to 19 digits cannot pass 64 bits: no check on the common path.
    if (digits.size() <= 19) {
        for (char c : digits)
            magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        return magnitude;
    }
    for (char c : digits) {
        unsigned d = static_cast<unsigned>(c - '0');
        if (magnitude > (UINT64_MAX - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
    }
    return magnitude;
}

// One " %ld": white space, an optional sign, at least one digit.
bool scan_number(cursor& c, int64_t& value, std::string_view& written)
{
    c.skip_white();
    const std::string_view text = c.text;
    const std::size_t start = c.at;
    std::size_t i = start;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t digits = i;
    while (i < text.size() && digit(text[i]))
        ++i;
    if (i == digits)
        return false;
    bool overflow = false;
    uint64_t magnitude = magnitude_of(text.substr(digits, i - digits), overflow);
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    if (overflow || magnitude > limit)
        magnitude = limit;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    written = text.substr(start, i - start);
    c.at = i;
    return true;
}

} // namespace

int scan_ped_line(std::string_view line, int leading, int trailing, ped_line_scan& out)
{
    if (std::size_t nul = line.find('\0'); nul != std::string_view::npos)
        line = line.substr(0, nul);
    cursor c{line};
    out.converted = 0;
    out.phenotypes = {};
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
    std::size_t end = line.find('\n', c.at);
    if (end == std::string_view::npos)
        end = line.size();
    if (c.at >= end)
        return out.converted;
    out.phenotypes = line.substr(c.at, end - c.at);
    ++out.converted;
    return out.converted;
}
