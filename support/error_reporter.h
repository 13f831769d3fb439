#pragma once
// The one reporter through which every failure of the library is announced.

#include <cstdarg>
#include <cstdint>

class error_reporter {
public:
    // Receives each message instead of standard error when set.
    using message_callback = void (*)(const char* format, va_list args);

    // Announces a failure. Prints (unless told not to), waits for a key at
    // the console, and ends the program with `code` (unless told not to).
    // A null format prints the standard text for the code. Returns 0.
    int16_t report(int16_t code, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    int16_t vreport(int16_t code, const char* format, va_list args);

    void set_callback(message_callback callback) { callback_ = callback; }
    int16_t last_code() const { return last_code_; }
    void clear_last_code() { last_code_ = 0; }

    void print_on() { print_flag_ = 1; }
    void print_off() { print_flag_ = 0; }
    void exit_on() { exit_flag_ = 1; }
    void exit_off() { exit_flag_ = 0; }
    bool printing() const { return print_flag_ != 0; }
    bool exiting() const { return exit_flag_ != 0; }

    // Standard text for a report that carries no format.
    static const char* standard_text(int16_t code);

private:
    int16_t exit_flag_ = 1;
    int16_t print_flag_ = 1;
    int16_t last_code_ = 0;
    message_callback callback_ = nullptr;
};

// The program-wide reporter.
extern error_reporter reporter;

// Short form: report a plain text through the global reporter.
int16_t report_error(int16_t code, const char* text);

// Waits for one keystroke on the controlling terminal; returns at once
// when the process has none.
void wait_for_console_key();
