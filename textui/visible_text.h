#pragma once
// How a byte of file text appears on the screen. Printable ASCII shows as
// it is; every other byte shows as one marked cell, so that no file can
// send control or escape sequences to the terminal, and one byte stays one
// cell for the editors.

#include <string>
#include <string_view>

struct visible_cell {
    char shown;
    bool marked;
};

inline visible_cell visible_byte(unsigned char c)
{
    if (c >= 0x20 && c < 0x7F)
        return {static_cast<char>(c), false};
    if (c < 0x20)
        return {static_cast<char>('@' + c), true}; // ^@ .. ^_
    if (c == 0x7F)
        return {'?', true};
    return {'.', true};
}

// The cells of `text` as plain characters, marks dropped.
inline std::string visible_text(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (char c : text)
        shown += visible_byte(static_cast<unsigned char>(c)).shown;
    return shown;
}
