#pragma once
// How a linkprep run hears the library's reports. The reporter never ends
// the program here: the run looks at what was reported after every step,
// so a failed run can remove its unfinished files and end with the
// report's code.

#include <cstdarg>
#include <cstdint>

// The reporter's callback for the run: messages to standard error as
// formatted, each ending its line. A note leaves the last code clear,
// because the library reads a non-zero last code as a failure of the step
// that made the note.
void print_run_message(const char* format, va_list args);

// The code of the first error of the run so far; 0 when there was none.
int16_t first_error();
// The code to end with after a failed step: the first error's, or 2 when
// a step failed without one (linking judged by `linked`).
int failure();
void forget_errors();

// While false, notes are passed over unprinted: a second pass over the
// families meets again the notes that the first one printed.
void show_notes(bool shown);
