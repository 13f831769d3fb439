#pragma once
// The library's text member: an owned copy of a text, or none. None differs
// from the empty text; copying duplicates, assigning replaces, destroying
// frees - all of which std::optional<std::string> does.

#include <optional>
#include <string>
#include <string_view>

using owned_text = std::optional<std::string>;

// The text held, or the empty text for none (for formats and messages).
inline const char* text_or_empty(const owned_text& t)
{
    return t ? t->c_str() : "";
}

// Stores `value` reusing the capacity already held, which keeps readers that
// refill one object line after line free of allocations.
inline void assign_text(owned_text& t, std::string_view value)
{
    if (t)
        t->assign(value);
    else
        t.emplace(value);
}
