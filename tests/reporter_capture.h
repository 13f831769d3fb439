#pragma once
// The reporter as the tests use it: it never ends the test program, and
// each message is formatted into a string or list of the test's own.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "support/error_reporter.h"

namespace test_reports {

inline std::string format(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// A message callback that appends every message to *sink.
template <std::string* sink>
void append_to(const char* fmt, va_list args)
{
    *sink += format(fmt, args);
}

// A message callback that keeps every message as an entry of *sink.
template <std::vector<std::string>* sink>
void push_to(const char* fmt, va_list args)
{
    sink->push_back(format(fmt, args));
}

// Reports return instead of ending the program and go to `callback`; the
// last code starts at 0.
inline void start(error_reporter::message_callback callback)
{
    reporter.exit_off();
    reporter.print_on();
    reporter.set_callback(callback);
    reporter.clear_last_code();
}

inline void stop()
{
    reporter.set_callback(nullptr);
}

} // namespace test_reports
