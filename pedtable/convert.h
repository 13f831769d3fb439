#pragma once
// The conversion of one pedigree file into a dBASE table.

#include <array>
#include <cstdint>
#include <string>

#include "pedtable/conversion_switches.h"

// The table's file name: the output argument cut before the first full
// stop of its last path component, with ".DBF".
std::string table_file_name(const std::string& output_argument);

// Fills the table with one record per person of the input. 1 when the table
// was written; when a failure was reported and the reporter returned, the
// reporter's result.
int16_t convert(const std::string& input_name, const std::string& output_argument,
                int16_t input_layout, const std::array<uint8_t, max_loci>& binary_code);
