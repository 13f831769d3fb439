/*
 * Turns a failure or a note into recorded state, a message and possibly the end of the program.
 * The variadic entry points all lead to announce, which first updates the codes and counts, then
 * prints or calls the callback, and exits last. After printing to standard error it pauses for a
 * key, but only if that stream is the controlling terminal. The state lives in the reporter object
 * and is changed without locking.
 */
#include "support/error_reporter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <termios.h>
#include <unistd.h>

error_reporter reporter;

const char* error_reporter::standard_text(report_code code)
{
    switch (code) {
    case report_code::out_of_memory:
        return "no memory";
    case report_code::file_error:
        return "file error";
    case report_code::bad_switch:
        return "error";
    default:
        return "unknown error";
    }
}

int16_t error_reporter::report(report_code code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int16_t result = vreport(code, format, args);
    va_end(args);
    return result;
}

int16_t error_reporter::vreport(report_code code, const char* format, va_list args)
{
    return announce(report_severity::error, code, format, args);
}

bool error_reporter::fail(report_code code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vreport(code, format, args);
    va_end(args);
    return false;
}

int16_t error_reporter::fail_with_code(report_code code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vreport(code, format, args);
    va_end(args);
    return code_number(code);
}

int16_t error_reporter::note(report_code code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int16_t result = announce(report_severity::note, code, format, args);
    va_end(args);
    return result;
}

namespace {

// Writes the message to standard error exactly as formatted; tells whether
// it ended its line, so that the prompt after it knows where it stands.
bool print_message(const char* format, va_list args)
{
    char small[512];
    va_list copy;
    // Formatting uses up an argument list, so the first attempt works on a copy and leaves args
    // intact for a second pass.
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length <= 0)
        return true;
    const auto size = static_cast<std::size_t>(length);
    const char* text = small;
    std::unique_ptr<char[]> large;
    // vsnprintf returns the full length without the terminator: 511 bytes still fit in the small
    // buffer, while 512 need the large one.
    if (size >= sizeof small) {
        large.reset(new (std::nothrow) char[size + 1]);
        // Without memory for the whole text, the message goes straight to the stream. How it ended
        // is then unknown, and false makes the prompt start on a new line.
        if (!large) {
            std::vfprintf(stderr, format, args);
            return false;
        }
        std::vsnprintf(large.get(), size + 1, format, args);
        text = large.get();
    }
    std::fwrite(text, 1, size, stderr);
    return text[size - 1] == '\n';
}

} // namespace

int16_t error_reporter::announce(report_severity severity, report_code code, const char* format, va_list args)
{
    // The second call passes a format that is not null, so this recurses just once, and the state
    // below is recorded by that inner call alone.
    if (format == nullptr)
        return severity == report_severity::note ? note(code, "%s\n", standard_text(code))
                                                 : report(code, "%s\n", standard_text(code));
    last_code_ = code_number(code);
    last_severity_ = severity;
    // The count rises only for errors, because the severity is tested first. Errors with codes 2
    // and then 4 leave a count of 2 and a first code of 2.
    if (severity == report_severity::error && error_count_++ == 0)
        first_error_code_ = code_number(code);
    // Turning printing off silences the callback too, but the codes and counts above are still
    // kept.
    if (print_flag_) {
        if (callback_ != nullptr) {
            callback_(format, args);
        } else {
            bool at_line_start = print_message(format, args);
            std::fflush(stderr);
            wait_for_console_key(at_line_start);
        }
    }
    // Comes after the message and the key wait, so the user has seen the reason before the program
    // ends. Notes, and errors with exiting turned off, go on to return 0.
    if (exit_flag_ && severity == report_severity::error)
        end_program(code_number(code));
    return 0;
}

const char* system_reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

void error_reporter::end_program(int16_t code)
{
    std::exit(code);
}

int16_t report_error(report_code code, const char* text)
{
    return reporter.report(code, "%s", text);
}

bool is_controlling_terminal(int fd)
{
    // A terminal answers with its session only to the processes it controls.
    if (::isatty(fd) == 0)
        return false;
    pid_t session = ::tcgetsid(fd);
    // Session numbers must agree as well: being a terminal is not enough, as it may belong to
    // another session.
    return session != -1 && session == ::getsid(0);
}

void wait_for_console_key(bool at_line_start)
{
    // The console is the controlling terminal; without one there is no wait.
    // Nor is there when the message went elsewhere: nobody at the terminal
    // would know what the wait is for.
    if (!is_controlling_terminal(STDERR_FILENO))
        return;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    static constexpr char prompt[] = "Press any key to continue";
    // The prompt gets a line of its own and is blanked out after the key,
    // so the message stays as it was printed.
    static constexpr char blank[] = "\r                         \r";
    // The blanking text has the prompt's 25 columns as spaces plus two carriage returns, so a
    // changed prompt without a matching blank fails to compile.
    static_assert(sizeof blank == sizeof prompt + 2);
    termios saved{};
    if (::tcgetattr(fd, &saved) == 0) {
        termios raw = saved;
        // Without ICANON the read returns after one byte instead of a whole line, and without ECHO
        // the key leaves no mark beside the prompt.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(fd, TCSANOW, &raw) == 0) {
            if (!at_line_start) {
                [[maybe_unused]] ssize_t ended = ::write(fd, "\n", 1);
            }
            [[maybe_unused]] ssize_t shown = ::write(fd, prompt, sizeof prompt - 1);
            char key = 0;
            [[maybe_unused]] ssize_t got = ::read(fd, &key, 1);
            [[maybe_unused]] ssize_t erased = ::write(fd, blank, sizeof blank - 1);
            ::tcsetattr(fd, TCSANOW, &saved);
        }
    }
    ::close(fd);
}
