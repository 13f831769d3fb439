#pragma once
// The data file and the pedigree file of one analysis run, made from the
// files that linkprep has written for all the named loci: the pedigree
// lines cut down to the run's loci, and the data file's trailer for MLINK
// or LINKMAP.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class locus_table;

// How many fields each named locus takes in a pedigree line: two for
// numbered alleles, one per factor for binary factors, one for a
// quantitative locus, and the status (with its liability class when the
// locus has more than one) for affection.
std::vector<int> phenotype_widths(const locus_table& table, std::span<const std::string> names);

// The pointer-layout pedigree text with only the loci at `keep` (indices
// into `widths`, in the order wanted). Each line keeps its nine leading
// numbers and its "<<-" trailer as written. False, with "FILE:LINE: ..."
// in `message`, when a line does not hold the fields that the loci need.
bool select_loci(std::string_view pedigree, const std::string& file_name, std::span<const int> widths,
                 std::span<const int> keep, std::string& out, std::string& message);

// The fields of a pedigree line up to its "<<" comment or line end;
// `rest` is where the comment (or the line end) starts.
struct field_span {
    std::size_t start, end;
};
std::vector<field_span> pedigree_fields(std::string_view line, std::size_t& rest);

// The fields before the loci's: pedigree, person, father, mother, first
// child, next paternal and maternal sibling, sex, proband.
constexpr std::size_t pedigree_leading_fields = 9;

// The families of a pointer-layout pedigree text, in file order: each
// family's lines (consecutive, as the pedigree writer puts them), named by
// the pedigree number that starts them.
struct pedigree_block {
    int32_t pedigree = 0;
    std::string_view text;
    std::size_t persons = 0;
};
std::vector<pedigree_block> family_blocks(std::string_view pedigree);

// A LINKMAP run: the locus order, the recombination values between
// neighbours in that order, and the value that the fraction beside locus 1
// moves to in `evaluations` steps.
struct linkmap_trailer {
    std::vector<int> order;
    std::vector<double> fractions;
    double finishing = 0.0;
    int evaluations = 5;
    // Female to male recombination; 1 writes no sex difference.
    double ratio = 1.0;
};

// The program code on line 1 of a data file that LINKMAP reads.
constexpr int linkmap_program_code = 4;

// The .PAR text with LINKMAP's program code, the locus order and the
// trailer; empty when the text does not start with a .PAR header line.
std::string linkmap_datafile(const std::string& par_text, const linkmap_trailer& trailer);

// Where locus 1 goes along the map of the others: one entry per LINKMAP
// run, with the map loci placed before it, its trailer, and the index of
// the fraction that moves among those that LINKMAP prints. A place
// between two map loci closer than the scripts' closest interval is left
// out, as in the scripts. `thetas` holds the n - 2 map fractions.
struct linkmap_place {
    int position = 0;
    linkmap_trailer trailer;
    int varied = 0;
};
std::vector<linkmap_place> linkmap_places(int n, std::span<const float> thetas, double ratio);
