#pragma once
// Scanning of PED and PPD person lines by hand. Reading a million persons
// must cost little more than copying the file, which the formatted-input
// functions cannot do, so this scanner reproduces their conversions
// " %ld %ld %ld %ld %c %[^\n]" (PED) and
// " %ld %ld %ld %ld %ld %ld %ld %c %ld %[^\n]" (PPD) exactly, counting the
// fields converted the same way. The text ends at the first NUL, as a C
// string would. The 32-bit range of the numbers is the caller's check.

#include <array>
#include <cstdint>
#include <string_view>

#include "support/ascii.h"

struct ped_line_scan {
    // Fields converted, as the scan counts them (0 when nothing was).
    int converted = 0;
    // The numbers in line order, saturated at the 64-bit limits as strtol
    // does; the PPD proband is the last one.
    std::array<int64_t, 8> numbers{};
    // Each number as written, sign included, for messages.
    std::array<std::string_view, 8> number_text{};
    char sex = 0;
    // The rest of the line up to its line feed; empty when not converted.
    std::string_view phenotypes;
};

// Scans `leading` numbers, the sex character, `trailing` numbers and the
// phenotype text. Returns the number of fields converted.
int scan_ped_line(std::string_view line, int leading, int trailing, ped_line_scan& out);
// The same for a line that holds no NUL byte and whose first line feed is
// at `first_line_feed` (npos: none), which the caller has found already.
int scan_ped_line(std::string_view line, int leading, int trailing, ped_line_scan& out,
                  std::size_t first_line_feed);
