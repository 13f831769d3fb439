#pragma once
// The whole scan as plain data, for one figure: for each chromosome its
// scores along the map (or along the marker order), and its markers. Any
// caller that has scores fills it in: hetlod from a lod table, linkprep
// from its two-point and multipoint runs.

#include <string>
#include <vector>

struct scan_point {
    double position = 0.0; // cM; in marker order, the marker's number from 1
    double lod = 0.0;      // the total lod at α = 1
    double hlod = 0.0;     // the lod maximised over α
    double alpha = 1.0;    // α at the HLOD
};

struct figure_marker {
    std::string name;
    double position = 0.0;
};

struct figure_chromosome {
    std::string name; // as the map names it (1, X, ...); empty when unknown
    // A multipoint scan is drawn as curves through its points; a two-point
    // scan as points, one at each marker.
    bool curve = false;
    std::vector<scan_point> points; // in any order
    std::vector<figure_marker> markers;
};

struct scan_figure {
    std::string title;
    // Positions in centimorgans; otherwise the x axis is the marker order,
    // labelled with the markers' names.
    bool mapped = true;
    std::vector<figure_chromosome> chromosomes; // in the order drawn
};
