#pragma once
// Batch mode: reads every lod table, analyses every run as the dialogue
// analyses a test, and writes the report, the table of results and the
// plots. Nothing is written until every table has been read whole.

#include "hetlod/batch_options.h"

// Returns the exit code: 0, or 3 after a message on standard error.
int run_batch(const batch_options& options);
