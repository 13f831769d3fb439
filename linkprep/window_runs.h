#pragma once
// The LINKMAP runs of one window of a multipoint scan. The window's data
// file holds the trait as locus 1 and the window's markers, in map order,
// as loci 2 on. Each run evaluates one point: LINKMAP steps evenly in θ
// across an interval, while a scan's positions are even in cM, so every
// position gets a trailer whose start and finishing value are its own.

#include <span>
#include <string>

#include "linkprep/fastlink_output.h"
#include "linkprep/map_function.h"
#include "linkprep/run_inputs.h"

struct window_point {
    linkmap_trailer trailer;
    // Of the fractions LINKMAP prints, the one from `from_cm` to the trait.
    std::size_t beside = 0;
    double from_cm = 0.0;
    // +1 when the trait follows that marker, -1 when it comes before it.
    int side = 1;
};

// The trait at `cm` among markers at `marker_cm` (map order). It goes into
// the interval that holds it and has a length: LINKMAP never ends its steps
// across an interval of length 0. Past the window's ends (a window of one
// marker) it goes before the first marker or after the last.
window_point point_at(std::span<const double> marker_cm, double cm, map_function f, double ratio);

// The trait off the map, θ 0.5 before the first marker: the likelihood that
// a location score is measured against.
window_point reference_point(std::span<const double> marker_cm, map_function f, double ratio);

// LINKMAP's fraction beside the trait, as read, back on the map in cM.
double position_of(const window_point& point, const likelihood_point& read, map_function f);

// Whether the fractions read are the trailer's, to the three decimals that
// LINKMAP prints; otherwise false with what differs in `message`.
bool read_as_planned(const window_point& point, const likelihood_point& read, std::string& message);
