#pragma once
// linkprep's handling of the library's reports. The reporter never ends the
// program here: the run looks at what was reported after every step, so a
// failed run can remove its unfinished files and end with the report's code.
//
// The notes "Adding %s, father of %s\n" and "Adding %s, mother of %s\n" are
// printed and their code is cleared at once, because the library reads a
// non-zero last code as a failure of the step that made the note.

#include <cstdint>

class text_window;

// Switches the reporter to the filter: messages to standard error as they
// are formatted, with a line feed added where the format has none.
void install_report_filter();
// The code of the first error since the filter was installed or reset; 0
// when there was none.
int16_t first_error_code();
void reset_errors();
// While a window is given, messages are shown in it and nothing counts as
// an error (the interactive pick asks again after a name that is not found).
void show_reports_in(text_window* window);
// While false, the notes are passed over unprinted: a second pass over the
// families meets again the notes that the first one printed.
void show_notes(bool shown);
