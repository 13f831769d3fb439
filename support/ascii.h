#pragma once
// Character classes of plain ASCII, as the C locale has them: the files
// and names of the system are read the same whatever locale a user sets.

#include <array>
#include <string>
#include <string_view>
#include <vector>

// White space as isspace sees it in the C locale (blank, \t \n \v \f \r),
// looked up in one load instead of two compares.
inline constexpr std::array<bool, 256> ascii_white_bytes = [] {
    std::array<bool, 256> table{};
    table[' '] = true;
    for (int c = '\t'; c <= '\r'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    return table;
}();

inline bool is_white_space(char c)
{
    return ascii_white_bytes[static_cast<unsigned char>(c)];
}

// The first word of a text: its first run of bytes that are not white
// space, or an empty view.
inline std::string_view first_word_of(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && is_white_space(text[i]))
        ++i;
    std::size_t j = i;
    while (j < text.size() && !is_white_space(text[j]))
        ++j;
    return text.substr(i, j - i);
}

// a to z become A to Z; every other byte stays.
inline char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two texts are equal when ASCII letter case is ignored.
inline bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    return true;
}

inline std::string ascii_upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = ascii_upper(c);
    return upper;
}

// The words of a line (runs of bytes that are not white space), as views
// into it, up to a "<<" comment when `comments` is set.
inline void words_of(std::string_view line, std::vector<std::string_view>& words, bool comments = false)
{
    words.clear();
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && is_white_space(line[i]))
            ++i;
        if (i == line.size() || (comments && line.substr(i, 2) == "<<"))
            return;
        const std::size_t start = i;
        while (i < line.size() && !is_white_space(line[i]))
            ++i;
        words.push_back(line.substr(start, i - start));
    }
}
