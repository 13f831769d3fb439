/*
 * Moves a pointer along one line and leaves number conversion to the C library, which the line's
 * terminating null stops. A failed read leaves the caller's value alone and has moved past white
 * space only.
 */
#include "loci/text_cursor.h"
#include "support/ascii.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

} // namespace

bool text_cursor::skip_space()
{
    while (text_ < end_ && is_white_space(*text_))
        ++text_;
    return text_ < end_;
}

bool text_cursor::read_double(double& value)
{
    if (!skip_space())
        return false;
    char* after = nullptr;
    double v = std::strtod(text_, &after);
    if (after == text_)
        return false;
    value = v;
    // The view points into the line itself, so it lasts no longer than the line does.
    last_number_ = {text_, static_cast<std::size_t>(after - text_)};
    text_ = after;
    return true;
}

bool text_cursor::read_int(int32_t& value)
{
    if (!skip_space())
        return false;
    char* after = nullptr;
    errno = 0;
    long long v = std::strtoll(text_, &after, 10);
    if (after == text_)
        return false;
    // Because strtoll itself stops at the 64-bit limits, even a longer digit string ends up at the
    // 32-bit limit here.
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    value = static_cast<int32_t>(v);
    text_ = after;
    return true;
}

bool text_cursor::read_char(char& value)
{
    if (!skip_space())
        return false;
    value = *text_++;
    return true;
}

std::string_view text_cursor::read_word()
{
    if (!skip_space())
        return {};
    const char* start = text_;
    while (text_ < end_ && !is_white_space(*text_))
        ++text_;
    return {start, static_cast<std::size_t>(text_ - start)};
}
