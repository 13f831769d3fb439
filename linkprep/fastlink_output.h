#pragma once
// Reading what Debian's fastlink programs leave in a run's folder: the
// likelihoods that mlink and linkmap write to outfile.dat, and the
// inconsistencies that unknown reports. Nothing is taken on trust: a line
// that is not in the shape expected ends the reading with its file and
// line named.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One evaluation: the recombination values as printed after THETAS, and
// one entry per pedigree in the order printed.
struct likelihood_point {
    std::vector<double> thetas;
    // With a sex difference: thetas are the male fractions, these the female.
    std::vector<double> female_thetas;
    std::vector<int32_t> pedigrees;
    std::vector<double> log10_likes;
    // mlink's "LOD=" column; empty for linkmap, which prints none.
    std::vector<double> lods;
    // The THETAS line, for messages.
    long line = 0;
};

// Reads outfile.dat. Every point must list `pedigrees` in that order, with
// a lod column when `with_lods` (mlink, which also heads the file with its
// LINKAGE line). False, with "NAME:LINE: what was found"
// in `message`, on the first line out of shape.
bool read_outfile(std::string_view text, const std::string& name, const std::vector<int32_t>& pedigrees,
                  bool with_lods, std::vector<likelihood_point>& points, std::string& message);

// An inconsistency that unknown found: the pedigree it was reading and
// its message lines.
struct unknown_error {
    int32_t pedigree = 0;
    std::string text;
};

// The errors in unknown's screen output. unknown ends with status 0 after
// an incompatibility, so its words are the only sign.
std::vector<unknown_error> unknown_errors(std::string_view log);
