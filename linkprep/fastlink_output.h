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

// At most `longest` characters of a program's text, for a message: other
// than printable ASCII shows as '?', and a cut is marked "...". A malformed
// line can be megabytes long and hold any bytes.
inline constexpr std::size_t longest_excerpt = 60;
inline constexpr std::size_t longest_program_words = 200;

// fastlink prints a likelihood of zero (an underflow, or data that no
// genotypes explain) as a log10 likelihood of about -4.3e19.
inline constexpr double zero_log10_likelihood = -1e15;

// The failure of a reference point (the trait unlinked) at which a family's
// likelihood is zero, against which no lod can be measured; empty when none.
std::string zero_reference_failure(const std::vector<int32_t>& pedigrees, const std::vector<double>& log10_likes);
std::string excerpt(std::string_view text, std::size_t longest = longest_excerpt);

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
// in `message`, on the first line out of shape: also a fraction outside 0
// to 0.5, a point repeated, a number that is not a finite decimal, or a
// lod above the largest that the admixture test takes.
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
