#pragma once
// The columns of a created table guessed from a sample of the input, so
// that records can be written while the input is checked.

#include <cstdint>
#include <cstdio>

#include "pedtable/table_plan.h"

// The size of the input when it is a regular file, so that it can be read
// again and sampled at its end; -1 otherwise.
int64_t regular_size(std::FILE* stream);

// The columns that the first persons and those of the last stretch of the
// input need. Leaves the stream anywhere; the caller rewinds it.
table_plan sample_plan(std::FILE* stream, int16_t layout, int64_t size);
