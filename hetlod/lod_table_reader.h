#pragma once
// Reads the lod tables of batch mode, told apart by their header line:
//   - the tidy table, with the header run, loci, family, pedigree, theta,
//     lod (tab-separated), optionally followed by chromosome and position
//     (centimorgans), and one row per family per point per run;
//   - the wide table of one run: a header of θ values (after an optional
//     label), then one line per family of its name and its lods, separated
//     by blanks or tabs.
// Every family of a run must have the run's points in the same order.

#include <cstdio>
#include <string>
#include <vector>

#include "hetlod/run_lods.h"

// Appends the runs of the table that `stream` holds. `source` names the
// table in messages and names a wide table's run. Returns the message of
// the first line that does not fit ("FILE:LINE: column N (NAME): ..."),
// or an empty text when every line fits.
std::string read_lod_table(std::FILE* stream, const std::string& source, std::vector<run_lods>& runs);
