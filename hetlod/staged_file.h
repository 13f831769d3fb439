#pragma once
// Outputs that take their names only when a run has done all of its work:
// each is written to a temporary file beside its target and renamed over it
// at the end, so a failure leaves the user's older files as they were.

#include <string>

// True when `target` exists and is no regular file, such as /dev/null or a
// pipe: such a target is written in place, since a rename would replace it.
bool is_special_file(const std::string& target);

// Creates an empty temporary file beside `target`, with the permissions a
// new file would get, and returns its name; on failure returns an empty
// name and says why in `error`. An ending signal removes the file (see
// end_on_signals_removing_registered).
std::string stage_beside(const std::string& target, std::string& error);
