#pragma once
// Opening a FIFO to write to without waiting for a reader. Kept apart from
// file_handle, whose name the system's <fcntl.h> also uses.

#include <cstdio>

// A stream appending to the FIFO `name`, or null with errno set: ENXIO when
// no process has it open for reading, where an open for reading and
// writing would swallow what is written and an open for writing alone would
// wait.
std::FILE* open_fifo_for_appending(const char* name);
