#pragma once
// The results of a multipoint scan, stitched from its windows: each
// position's lods family by family (from the window that scored it), its
// total lod and its HLOD with α̂, as BASE.scan.tsv and the rows of
// BASE.lods.tsv write them.

#include <string>
#include <vector>

#include "linkprep/run_result.h"
#include "linkprep/scan_windows.h"

// lods[p][f]: family f's location score at the plan's position p; empty
// for a position that no window scored.
using position_lods = std::vector<std::vector<double>>;

struct position_score {
    double lod = 0.0;
    // The HLOD and its α̂ on hetlod's α grid, as hetlod finds them.
    double hlod = 0.0;
    double alpha = 0.0;
};

position_score score_of(const std::vector<double>& family_lods);

extern const char multipoint_scan_header[];
extern const char multipoint_lod_table_header[];

// A map position as the tables write it.
std::string cm_text(double cm);

// BASE.scan.tsv: one row per position, NA where no window scored it.
std::string multipoint_scan_text(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                                 const position_lods& lods);

// BASE.lods.tsv of a scan: one row per family per scored position, run by
// run (a run is a window, numbered from 1 in the plan's order), in the
// columns of the lod table with the map's two after them; the theta of a
// position is `thetas[p]`, the fraction beside the trait in its run.
std::string multipoint_lod_table_text(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                                      const position_lods& lods, const std::vector<double>& thetas,
                                      const std::vector<run_family>& families);

// The positions that no window scored, as "CHROMOSOME:CM" words; empty
// when every position was scored.
std::vector<std::string> unscored_positions(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                                            const position_lods& lods);
