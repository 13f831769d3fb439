#pragma once
// A framed text window of the text-mode toolkit. Interface only: the
// terminal and the scripted implementations live in their own files, so
// code that merely talks to windows never depends on a terminal library.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "textui/out_of_memory.h"

// Border coordinates on the screen; the inner area lies inside them.
struct window_frame {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 79;
    int16_t bottom = 24;

    int16_t inner_width() const { return static_cast<int16_t>(right - left - 1); }
    int16_t inner_height() const { return static_cast<int16_t>(bottom - top - 1); }
    // The frame one character inside this one on every side.
    window_frame inset() const
    {
        return {static_cast<int16_t>(left + 1), static_cast<int16_t>(top + 1), static_cast<int16_t>(right - 1),
                static_cast<int16_t>(bottom - 1)};
    }
};

// How a line input ended.
enum class line_ending { accepted, cancelled, other };

struct line_input {
    std::string line;
    line_ending ending = line_ending::cancelled;
};

// Lines accepted earlier, oldest first, that a line input can recall.
class line_history {
public:
    explicit line_history(std::size_t limit = 50) : limit_(limit) {}
    void add(std::string_view line)
    {
        if (line.empty() || (!lines_.empty() && lines_.back() == line))
            return;
        try {
            if (lines_.size() >= limit_ && !lines_.empty())
                lines_.erase(lines_.begin());
            lines_.emplace_back(line);
        } catch (const std::bad_alloc&) {
            out_of_memory("line_history::add()");
        }
    }
    std::size_t size() const { return lines_.size(); }
    const std::string& at(std::size_t i) const { return lines_[i]; }

private:
    std::size_t limit_;
    std::vector<std::string> lines_;
};

class text_window {
public:
    virtual ~text_window() = default;

    // Blanks the inner area and puts the cursor at its top left.
    virtual void clear() = 0;
    // Writes at the cursor; a line feed starts the next line.
    virtual void write(std::string_view text) = 0;
    // The title shown centred in the top border.
    virtual void set_title(std::string_view title) = 0;
    virtual const window_frame& frame() const = 0;
    // Colour attribute: low nibble foreground, high nibble background.
    virtual uint8_t colour() const = 0;
    // Reads a line of at most `max_length` characters at the cursor.
    virtual line_input read_line(std::size_t max_length, line_history* history) = 0;

    int16_t inner_width() const { return frame().inner_width(); }
    int16_t inner_height() const { return frame().inner_height(); }

    int print(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        int n = vprint(format, args);
        va_end(args);
        return n;
    }

    int vprint(const char* format, va_list args)
    {
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n < 0)
            return n;
        try {
            std::string text(static_cast<std::size_t>(n) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, args);
            text.pop_back();
            write(text);
        } catch (const std::bad_alloc&) {
            out_of_memory("text_window::print()");
            return -1;
        }
        return n;
    }
};

// A window that shows a list of strings and lets the user pick one.
class list_window : public text_window {
public:
    // Shows `entries` with entry `selected` (1-based) selected first; the
    // picked 1-based position, or 0 when the user cancelled.
    virtual int32_t pick(const std::vector<std::string>& entries, int32_t selected) = 0;
};
