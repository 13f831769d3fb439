#pragma once
// The pedtable command line: checks its arguments in order and converts.

#include "pedtable/convert.h"

// The program's exit code.
int pedtable_main(int argc, const char* const* argv,
                  table_creation_kind creation = table_creation_kind::speculative);
