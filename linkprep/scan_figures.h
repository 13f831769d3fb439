#pragma once
// The figure of a whole scan from linkprep's runs: a two-point scan as a
// point at each marker (the run's greatest lod over θ and its HLOD), a
// multipoint scan as curves along the map with its markers as ticks. It is
// drawn into a file staged with the run's other outputs, so that a run
// that fails leaves the figure in place as it was.

#include <string>
#include <vector>

#include "hetlod/plot/scan_figure.h"
#include "linkprep/run_result.h"
#include "linkprep/scan_table.h"
#include "linkprep/scan_windows.h"

class publish_set;

// The runs that succeeded, on the map when every one of them has its
// marker's place, else in run order under their markers' names.
scan_figure two_point_figure(const std::vector<run_result>& runs);

// Every position of the plan; one that no window scored breaks its curve.
scan_figure multipoint_figure(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                              const position_lods& lods);

// Draws `figure` for `path` into the file staged for it in `outputs`, and
// names it in `summary`; 0, or the code to end with after a report.
int draw_scan_figure(scan_figure figure, const std::string& base, const std::string& path, publish_set& outputs,
                     std::string& summary);
