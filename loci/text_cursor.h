#pragma once
// Reads numbers and words off one line, as the formatted-input conversions
// " %lf", " %d" and " %s" would, but over a line of any length.

#include <cstdint>
#include <string>
#include <string_view>

class text_cursor {
public:
    // The line must stay alive while the cursor reads it.
    explicit text_cursor(const std::string& line) : text_(line.c_str()), end_(line.c_str() + line.size()) {}

    // Skips white space; true when something is left.
    bool skip_space();
    // Like " %lf": false, and nothing consumed, when no number stands next.
    bool read_double(double& value);
    // Like " %d"; the value is held at the 32-bit limits instead of wrapping.
    bool read_int(int32_t& value);
    // Like " %c": the next character that is not white space.
    bool read_char(char& value);
    // Like " %s": the next word, of any length; empty when none is left.
    std::string_view read_word();
    // What is left, from the current position.
    std::string_view rest() const { return {text_, static_cast<std::size_t>(end_ - text_)}; }
    // The text of the last number read, as written.
    std::string_view last_number() const { return last_number_; }

private:
    const char* text_;
    const char* end_;
    std::string_view last_number_;
};
