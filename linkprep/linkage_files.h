#pragma once
// datafile.dat and pedfile.dat: the parameter file and the pedigree file
// completed for the LINKAGE programs to run directly, without a setup step.

#include <string>
#include <vector>

struct mlink_trailer {
    // Between locus 1 and 2, where MLINK starts.
    double theta_start = 0.0;
    // Between the later loci, in order.
    std::vector<float> thetas;
    double increment = 0.1;
    double stop = 0.4;
};

// The program code on line 1 of a data file that MLINK reads.
constexpr int mlink_program_code = 5;

// The .PAR text with MLINK's program code on line 1 and the lines that
// follow the loci: sex difference and interference, the recombination
// values, and the varied fraction with its increment and finishing value.
// Empty when the text does not start with a .PAR header line.
std::string mlink_datafile(const std::string& par_text, const mlink_trailer& trailer);
