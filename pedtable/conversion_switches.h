#pragma once
// The command-line switches of pedtable: input layout and binary-coded loci.

#include <array>
#include <cstdint>
#include <string_view>

constexpr int16_t layout_unknown = -1;
constexpr int16_t layout_ped = 0;
constexpr int16_t layout_ppd = 1;
constexpr int max_loci = 100;

struct conversion_switches {
    int16_t input_layout = layout_unknown;
    // Element k-1 non-zero: locus k holds binary-coded phenotypes.
    std::array<uint8_t, max_loci> binary_code{};
};

// The program's one switch record.
extern conversion_switches switches;

// Takes every switch of one argument ("/P0", "/B3 /P", ...) into `into`.
// 1 when all were taken; on an unknown switch letter, the reporter's result.
int16_t parse_switches(std::string_view argument, conversion_switches& into = switches);
