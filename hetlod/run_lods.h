#pragma once
// One run's lod scores, family by family, at the points of the run: what
// batch mode reads from a lod table, and what a caller such as
// `linkprep --run` hands to the analysis and to the plots.

#include <string>
#include <vector>

#include "hetlod/test_data.h"

struct run_lods {
    std::string name; // the run; a wide table's run is named by its file
    std::string loci; // empty when the table does not name them
    // The points in the order given: recombination fractions, or map
    // positions of a location-score run.
    std::vector<double> theta;
    std::vector<std::string> families;
    std::vector<std::vector<double>> lods; // lods[f][i]: family f at theta[i]
    // Where the run lies on the map, when its table says: the chromosome
    // (any word) and each point's position in centimorgans. A two-point run
    // has its marker's position at every point; a location-score run moves
    // along the map. Empty when the table gives none.
    std::string chromosome;
    std::vector<double> position;
    // The points are fractions within an interval of the map (a LINKMAP
    // run), not recombination fractions.
    bool interval_fractions = false;
};

// The run as a title line names it: "NAME" or "NAME (LOCI)".
std::string run_title(const run_lods& run);

// The run as a test: its points, and its families in order.
test_data test_of(const run_lods& run, bool want_tables);
