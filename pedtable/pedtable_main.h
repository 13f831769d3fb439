#pragma once
// The pedtable command line: checks its arguments in order and converts.

// The program's exit code.
int pedtable_main(int argc, const char* const* argv);
