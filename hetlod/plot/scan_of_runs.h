#pragma once
// The scan figure of the runs of lod tables. A run at one map position is
// a two-point run at its marker: one point, its lod and HLOD the run's
// maxima. A run whose points move along the map is a location-score run:
// a point at each position. Runs are grouped by their chromosome; a
// chromosome with location scores is drawn as curves, and its two-point
// runs give only its marker ticks. Without map positions the runs stand in
// the order given, each named by its marker.

#include <optional>
#include <string>
#include <vector>

#include "hetlod/plot/run_page.h"
#include "hetlod/plot/scan_figure.h"
#include "hetlod/run_lods.h"

// The figure, or nothing with the reason in `error` when some runs have
// map positions and others none. `pages[i]` is the page of `runs[i]`.
std::optional<scan_figure> scan_of(const std::vector<run_lods>& runs, const std::vector<run_page>& pages,
                                   std::string& error);

// The chromosomes named, each once, in the order a figure draws them:
// numbered ones by number, then the others as they first come.
std::vector<std::string> chromosome_order(const std::vector<std::string>& given);

// The marker a run is named by: the last word of its loci, or its name.
std::string marker_of(const run_lods& run);
