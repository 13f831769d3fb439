#pragma once
// The plan of a multipoint scan along the map: the trait's positions on
// each chromosome, the windows of adjacent markers, and for each position
// the window whose markers surround it most evenly. Pure: tested with
// plain tables.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct scan_marker {
    std::string name;
    double cm = 0.0;
};

// One chromosome's markers, in map order.
struct scan_chromosome {
    std::string name;
    std::vector<scan_marker> markers;
};

// `count` adjacent markers of one chromosome, from its marker `first`.
struct scan_window {
    std::size_t chromosome = 0;
    std::size_t first = 0;
    std::size_t count = 0;
    bool operator==(const scan_window&) const = default;
};

struct scan_position {
    std::size_t chromosome = 0;
    double cm = 0.0;
    // The plan's window that scores it; -1 when none could.
    int window = -1;
};

struct scan_plan {
    std::vector<scan_window> windows;
    // Chromosome by chromosome, in map order.
    std::vector<scan_position> positions;
};

// Two positions closer than this are one: a grid point on a marker.
inline constexpr double same_position_cm = 1e-6;

// From the first marker to the last every `step` cM, and at each marker.
std::vector<double> grid_of(const std::vector<scan_marker>& markers, double step);

// Every run of `size` adjacent markers of the chromosome; one window of
// all its markers when it has fewer.
std::vector<scan_window> windows_along(const scan_chromosome& chromosome, std::size_t index, std::size_t size);

// Of `candidates` (indices into `windows`), the one whose markers surround
// the position most evenly: as many markers on either side as can be,
// then the middle of its span nearest, then the first. A window spans
// from its first marker to its last; a window of one marker also reaches
// to the markers beside it. -1 when none reaches the position.
int most_even_window(const std::vector<scan_chromosome>& map, const std::vector<scan_window>& windows,
                     std::span<const std::size_t> candidates, std::size_t chromosome, double cm);

// The scan of windows of `size` markers with positions `step` cM apart.
scan_plan plan_scan(const std::vector<scan_chromosome>& map, std::size_t size, double step);

// The positions of the windows `failed` get windows of one marker fewer,
// added to the plan (one window for the positions of several); a window of
// one marker has no smaller one, and its positions are left unscored, as
// are those whose smaller window is one that failed. Gives the indices of
// the windows added.
std::vector<std::size_t> replan_smaller(const std::vector<scan_chromosome>& map, scan_plan& plan,
                                        std::span<const std::size_t> failed);

// The window's marker names, separated by blanks.
std::string window_loci(const std::vector<scan_chromosome>& map, const scan_window& window);
