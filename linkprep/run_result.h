#pragma once
// What one analysis run gave: its loci, the points it was evaluated at
// and each family's lod score there, or why it failed.

#include <cstdint>
#include <string>
#include <vector>

struct run_family {
    int32_t number = 0;
    std::string word;
};

struct run_result {
    int number = 0;
    // The loci as the run shows them; for LINKMAP the moving locus in [ ].
    std::string loci;
    bool linkmap = false;
    bool ok = false;
    std::string failure;
    // θ of MLINK, or for LINKMAP the fraction beside the moving locus.
    std::vector<double> points;
    // lods[f][p]: family f's lod score at point p.
    std::vector<std::vector<double>> lods;
    double seconds = 0.0;
    // With a map: the chromosome and centimorgans of the run's marker.
    std::string chromosome;
    std::string position;
};
