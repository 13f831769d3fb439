/*
 * Splits a small text into a head line, tab-separated fields and a body, then looks up values and
 * reads them as whole numbers. A missing field can go straight from field to whole, which turns
 * nullptr into false.
 */
#include "linkprep/field_lines.h"

#include <cerrno>
#include <cstdlib>

bool split_fields(std::string_view text, std::string_view head, field_text& out, long& bad_line)
{
    std::size_t at = 0;
    long line = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // Up to the blank line, each line must end in a line feed, so a text cut off within its
        // fields is refused.
        if (end == std::string_view::npos)
            return bad_line = line + 1, false;
        std::string_view l = text.substr(at, end - at);
        at = end + 1;
        ++line;
        if (line == 1) {
            if (l != head)
                return bad_line = 1, false;
            continue;
        }
        if (l.empty()) {
            out.body = text.substr(at);
            return true;
        }
        // Only the first tab divides, so a value may itself hold tabs.
        const std::size_t tab = l.find('\t');
        if (tab == std::string_view::npos)
            return bad_line = line, false;
        out.fields.emplace_back(std::string(l.substr(0, tab)), std::string(l.substr(tab + 1)));
    }
    return line > 0 || (bad_line = 1, false);
}

const std::string* field(const field_text& f, std::string_view name)
{
    for (const auto& [n, v] : f.fields)
        if (n == name)
            return &v;
    return nullptr;
}

bool whole(const std::string* text, long& value)
{
    if (text == nullptr || text->empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text->c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}
