#pragma once
// The map of a multipoint scan, read from a file in PLINK's .map layout
// (chromosome, marker name, position in cM, base-pair position; blank
// separated, one marker a line). Only the markers that the scan names are
// kept, chromosome by chromosome in the order the file first gives them,
// and in cM order within each.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "linkprep/scan_windows.h"

struct placed_marker {
    std::string name;
    std::string chromosome;
    double cm = 0.0;
};

// The scan's chromosomes from markers already in chromosome order (each
// chromosome's markers together), sorted by cM within each: the one step a
// map from elsewhere needs to give a scan.
std::vector<scan_chromosome> chromosomes_of(const std::vector<placed_marker>& markers);

// False, with "FILE:LINE: ..." or what is missing in `message`, when a line
// is out of shape, a marker is listed twice, or a named marker is not in
// the map.
bool read_scan_map(std::string_view text, const std::string& file_name, std::span<const std::string> markers,
                   std::vector<scan_chromosome>& map, std::string& message);
