#pragma once
// The runs of an analysis script: one two-point MLINK run over all loci, or
// LINKMAP runs that place locus 1 at each position along the map of the
// others. Every script form writes the same plan.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct script_run {
    int32_t number = 1;    // position + 1; the written runs' numbers skip
    int32_t position = 0;  // map loci placed before locus 1
    int32_t label = 0;     // first of the two batch labels of the run
    double interval = 0.0; // recombination value on the LINKMAP line
    std::string shown_order;
    std::string locus_order;
    std::string fractions;
};

struct run_plan {
    bool mlink = false;
    std::vector<script_run> runs;
};

// Map loci closer together than this get no LINKMAP run between them.
inline constexpr double closest_map_interval = 0.0015;

// `names` holds at least n names and `thetas` at least n - 2 values; value
// k lies between map loci k + 2 and k + 3. May throw std::bad_alloc.
run_plan plan_runs(int16_t n, std::span<const std::string> names, std::span<const float> thetas, bool mlink_only);
