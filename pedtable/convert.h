#pragma once
// The conversion of one pedigree file into a dBASE table.

#include <array>
#include <cstdint>
#include <string>

#include "pedtable/conversion_switches.h"

// How a table without columns is made. `speculative` writes the records
// while it checks the input, in one pass when the columns it guessed hold;
// `check_first` checks every line, then writes. Both give the same table,
// messages and codes; the second stays for comparing them, and is taken
// anyway when the input cannot be read twice or the table is written in
// place.
enum class table_creation_kind : uint8_t { speculative, check_first };

// Fills the table with one record per person of the input. 1 when the table
// was written; when a failure was reported and the reporter returned, the
// reporter's result.
int16_t convert(const std::string& input_name, const std::string& output_argument, int16_t input_layout,
                const std::array<uint8_t, max_loci>& binary_code,
                table_creation_kind creation = table_creation_kind::speculative);
