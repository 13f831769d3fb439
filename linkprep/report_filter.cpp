/*
 * Sends each report either to the window set by show_reports_in or to standard error, and keeps
 * the code of the first error until reset_errors clears it. A report shown in a window returns
 * early, so it changes neither that code nor the reporter's last code.
 */
#include "linkprep/report_filter.h"

#include <cstdio>
#include <cstring>

#include "support/error_reporter.h"
#include "textui/window.h"

namespace {

int16_t first_error = 0;
text_window* message_window = nullptr;
bool notes_shown = true;

bool is_note(const char* format)
{
    // The match is on the unformatted text, so a note worded differently in the library would be
    // counted as an error.
    return std::strcmp(format, "Adding %s, father of %s\n") == 0 ||
           std::strcmp(format, "Adding %s, mother of %s\n") == 0;
}

void filter(const char* format, va_list args)
{
    if (message_window != nullptr) {
        message_window->clear();
        message_window->vprint(format, args);
        return;
    }
    const bool note = is_note(format);
    if (!note || notes_shown) {
        std::vfprintf(stderr, format, args);
        std::size_t length = std::strlen(format);
        if (length == 0 || format[length - 1] != '\n')
            std::fputc('\n', stderr);
    }
    // Later errors leave the first code alone. An error whose last code is 0 is stored as 2,
    // because 0 has to keep meaning that there was none.
    if (note)
        reporter.clear_last_code();
    else if (first_error == 0)
        first_error = reporter.last_code() != 0 ? reporter.last_code() : 2;
}

} // namespace

void install_report_filter()
{
    reporter.exit_off();
    reporter.print_on();
    reporter.set_callback(filter);
    reset_errors();
}

int16_t first_error_code()
{
    return first_error;
}

void reset_errors()
{
    first_error = 0;
    reporter.clear_last_code();
}

void show_reports_in(text_window* window)
{
    message_window = window;
}

void show_notes(bool shown)
{
    notes_shown = shown;
}
