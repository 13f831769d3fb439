/*
 * Prints the reporter's messages on standard error and turns its error count and codes into a
 * status for the run. Notes are told by their severity; hidden or shown, they have their last code
 * cleared.
 */
#include "linkprep/run_reporting.h"

#include <cstdio>
#include <string_view>

#include "support/error_reporter.h"

namespace {

bool notes_shown = true;

} // namespace

void print_run_message(const char* format, va_list args)
{
    const bool note = reporter.last_severity() == report_severity::note;
    if (!note || notes_shown) {
        std::vfprintf(stderr, format, args);
        if (!std::string_view(format).ends_with('\n'))
            std::fputc('\n', stderr);
    }
    if (note)
        reporter.clear_last_code();
}

int16_t first_error()
{
    if (reporter.error_count() == 0)
        return 0;
    // A counted error without a code gives 2, so 0 only ever means that no error was counted.
    return reporter.first_error_code() != 0 ? reporter.first_error_code() : 2;
}

int failure()
{
    return first_error() != 0 ? first_error() : 2;
}

void forget_errors()
{
    reporter.clear_errors();
    reporter.clear_last_code();
}

void show_notes(bool shown)
{
    notes_shown = shown;
}
