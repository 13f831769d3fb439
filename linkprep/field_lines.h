#pragma once
// The small text files that linkprep writes beside a plan's units: a head
// line, then tab-separated "field\tvalue" lines, then, after a blank line,
// a body if any.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct field_text {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string_view body;
};

// False with the line that is out of shape in `bad_line` (from 1).
bool split_fields(std::string_view text, std::string_view head, field_text& out, long& bad_line);

// The value of the field, or nullptr when the text has none.
const std::string* field(const field_text& f, std::string_view name);

// A whole decimal number that is all of the text.
bool whole(const std::string* text, long& value);
