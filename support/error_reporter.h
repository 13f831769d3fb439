#pragma once
// The one reporter through which every failure of the library is announced.

#include <cstdarg>
#include <cstdint>

// What a report is about; the number is the program's exit code.
// Several names share a number where the programs use one code for
// related failures.
enum class report_code : int16_t {
    // locimport's usage line, after which the program ends normally.
    usage = 0,

    // A switch or an argument that the program does not know.
    bad_switch = 1,
    // A name that no list holds (a locus, an element to choose).
    unknown_name = 1,
    // A request that cannot be met as given: too many loci, a locus named
    // twice, a script that cannot be written safely.
    bad_request = 1,
    // Data that contradict each other: a parent of the wrong sex, more
    // alleles than a marriage or a marker can be recoded with, a name twice
    // in an index.
    conflicting_data = 1,
    // No memory for the list of names the chooser shows.
    no_memory_for_list = 1,

    // A file that cannot be opened, read, written or positioned.
    file_error = 2,
    // Input that is not in the expected format.
    bad_input = 2,
    // An item that is missing: a parent, a person, a list entry. The notes
    // on parents added by linking carry it too.
    missing_item = 2,

    // pedtable: no input file named.
    no_input_file = 3,
    // locimport: the parameter file ends before the loci it declares.
    input_ended = 3,
    // A locus-library entry that does not hold together.
    bad_locus_entry = 3,
    // A phenotype with more allele characters than a genotype has.
    too_many_alleles = 3,
    // A loop breaker without a partner to rejoin.
    unmatched_loop_breaker = 3,

    // pedtable: no output file named.
    no_output_file = 4,
    // pedtable: a binary-coded phenotype that names more than two alleles.
    unconvertible_binary_code = 4,
    // locimport: a value that a locus block must give is missing.
    missing_value = 4,
    // linkprep --run: a run of the analysis failed; the others' results are
    // written.
    analysis_run_failed = 4,
    // linkprep --draw: a family that could not be drawn; the others are.
    drawing_failed = 4,

    // locimport: a locus that a library entry cannot hold.
    unsupported_locus = 5,

    // linkprep --collect: units of the plan have no result yet.
    plan_incomplete = 6,

    // Memory ran out.
    out_of_memory = 8,
};

constexpr int16_t code_number(report_code code)
{
    return static_cast<int16_t>(code);
}

// An error counts as a failure; a note only informs, and never ends the
// program.
enum class report_severity : uint8_t { error, note };

class error_reporter {
public:
    // Receives each message instead of standard error when set.
    using message_callback = void (*)(const char* format, va_list args);

    // Announces a failure. Prints (unless told not to), waits for a key at
    // the console, and ends the program with `code` (unless told not to).
    // A null format prints the standard text for the code. Returns 0.
    int16_t report(report_code code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int16_t vreport(report_code code, const char* format, va_list args);

    // Reports and returns false, for operations that answer with a bool.
    bool fail(report_code code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Reports and returns the code's number, for steps that answer with the
    // exit code of the run.
    int16_t fail_with_code(report_code code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Informs without failing: printed and waited for as a report, and the
    // last code is set as for a report, but it counts as no error and never
    // ends the program.
    int16_t note(report_code code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void set_callback(message_callback handler) { callback_ = handler; }
    message_callback callback() const { return callback_; }
    int16_t last_code() const { return last_code_; }
    void clear_last_code() { last_code_ = 0; }
    // The severity of the latest report; a callback may ask while it runs.
    report_severity last_severity() const { return last_severity_; }

    // Errors since the last clear_errors(), notes not counted, and the code
    // of the first of them (0 when there was none).
    int32_t error_count() const { return error_count_; }
    int16_t first_error_code() const { return first_error_code_; }
    void clear_errors()
    {
        error_count_ = 0;
        first_error_code_ = 0;
    }
    // Puts a count taken earlier back, for a stretch whose errors only
    // inform the caller (a quiet look through a file).
    void restore_errors(int32_t count, int16_t first_code)
    {
        error_count_ = count;
        first_error_code_ = first_code;
    }

    void print_on() { print_flag_ = 1; }
    void print_off() { print_flag_ = 0; }
    void exit_on() { exit_flag_ = 1; }
    void exit_off() { exit_flag_ = 0; }
    bool printing() const { return print_flag_ != 0; }
    bool exiting() const { return exit_flag_ != 0; }

    // Ends the program with `code` as exit status, as a report does.
    [[noreturn]] static void end_program(int16_t code);

    // Standard text for a report that carries no format.
    static const char* standard_text(report_code code);

private:
    int16_t announce(report_severity severity, report_code code, const char* format, va_list args);

    int16_t exit_flag_ = 1;
    int16_t print_flag_ = 1;
    int16_t last_code_ = 0;
    message_callback callback_ = nullptr;
    report_severity last_severity_ = report_severity::error;
    int32_t error_count_ = 0;
    int16_t first_error_code_ = 0;
};

// The program-wide reporter.
extern error_reporter reporter;

// The system's words for `error`, for the reason in a message. A stream's
// failure can leave no error number behind; 0 then reads as an I/O error,
// never as "Success".
const char* system_reason(int error);

// Short form: report a plain text through the global reporter.
int16_t report_error(report_code code, const char* text);

// Waits for one keystroke on the controlling terminal, with a prompt there,
// when standard error is that terminal; returns at once otherwise.
// `at_line_start` tells whether the message just printed ended its line.
void wait_for_console_key(bool at_line_start = true);

// Whether `fd` is open on the controlling terminal of the process: the
// wait is wanted only when standard error is.
bool is_controlling_terminal(int fd);
