#include "support/error_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

error_reporter reporter;

const char* error_reporter::standard_text(int16_t code)
{
    switch (code) {
    case 8: return "no memory";
    case 2: return "file error";
    case 1: return "error";
    default: return "unknown error";
    }
}

int16_t error_reporter::report(int16_t code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int16_t result = vreport(code, format, args);
    va_end(args);
    return result;
}

int16_t error_reporter::vreport(int16_t code, const char* format, va_list args)
{
    if (format == nullptr)
        return report(code, "%s\n", standard_text(code));
    last_code_ = code;
    if (print_flag_) {
        if (callback_ != nullptr) {
            callback_(format, args);
        } else {
            std::vfprintf(stderr, format, args);
            std::fflush(stderr);
            wait_for_console_key();
        }
    }
    if (exit_flag_)
        std::exit(code);
    return 0;
}

int16_t report_error(int16_t code, const char* text)
{
    return reporter.report(code, "%s", text);
}

void wait_for_console_key()
{
    // The console is the controlling terminal; without one there is no wait.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    termios saved{};
    if (::tcgetattr(fd, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(fd, TCSANOW, &raw) == 0) {
            char key = 0;
            [[maybe_unused]] ssize_t got = ::read(fd, &key, 1);
            ::tcsetattr(fd, TCSANOW, &saved);
        }
    }
    ::close(fd);
}
