#pragma once
// The reporter as the tests use it: it never ends the test program, and
// each message is formatted into a string or list of the test's own.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "support/error_reporter.h"
#include "support/reporter_scope.h"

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
template <std::string* sink> void append_to(const char* fmt, va_list args)
{
    *sink += format(fmt, args);
}

// A message callback that keeps every message as an entry of *sink.
template <std::vector<std::string>* sink> void push_to(const char* fmt, va_list args)
{
    sink->push_back(format(fmt, args));
}

// The reporter as one test wants it: reports return instead of ending the
// program and go to `callback`, or are not printed when there is none. The
// last code and the error count start at 0, and the earlier set-up comes
// back when the test ends.
class reporting {
public:
    explicit reporting(error_reporter::message_callback callback = nullptr)
        : scope_({.exit = false, .print = callback != nullptr, .callback = callback})
    {
        clear();
    }
    ~reporting() { clear(); }
    reporting(const reporting&) = delete;
    reporting& operator=(const reporting&) = delete;

private:
    static void clear()
    {
        reporter.clear_last_code();
        reporter.clear_errors();
    }

    reporter_scope scope_;
};

} // namespace test_reports
