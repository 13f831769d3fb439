#pragma once
// Executing one unit of an analysis: in a fresh work folder inside the
// unit's folder, unknown and then mlink or linkmap, each started there (no
// change of linkprep's own working directory) in a process group of its
// own, so that an interrupt or the time limit ends it with all it started.
// The outcome is written beside the key, whole or not at all; a unit that
// already holds a result for its key is not executed again.

#include <string>

#include "linkprep/analysis_unit.h"

// Programs that run instead of those the description names (absolute
// paths, both given), as a plan's command names a fastlink folder for the
// machine it runs on; the unit's key stays that of its inputs.
struct unit_programs {
    std::string unknown;
    std::string program;
};

// Executes the unit in `folder` as its description says, unless it is
// done. Gives its outcome; `executed` tells whether the programs ran.
// False only when the folder is not a unit or its outcome could not be
// written (after a report).
bool execute_unit(const std::string& folder, unit_outcome& outcome, bool& executed,
                  const unit_programs& programs = {});

// While one lives, the ending signals (interrupt, termination, hangup)
// first end every process group that units have started, then go on to
// the handler that was in place before.
class child_groups_ended_on_signal {
public:
    child_groups_ended_on_signal();
    ~child_groups_ended_on_signal();
    child_groups_ended_on_signal(const child_groups_ended_on_signal&) = delete;
    child_groups_ended_on_signal& operator=(const child_groups_ended_on_signal&) = delete;
};

// The lines of a program's screen output that explain how it ended: those
// after its banner of constants, blank lines dropped, the last few kept,
// each cut to a short printable excerpt, joined by "; ".
std::string explaining_lines(const std::string& log);
