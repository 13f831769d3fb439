#pragma once
// Filling a pedigree's locus table from the locus library: slot i gets the
// library's locus named by marker entry i of the pedigree's first person.

#include <cstdint>
#include <span>
#include <string>

#include "loci/locus_table.h"

class tarvik_pedigree;

// The library to read: `path` when not empty, else the file that LOCUSLIB
// names when it is set (and not empty), else LOCUSDAT.DAT in the current
// directory.
std::string locus_library_path(const std::string& path);

// Looks each of the (at most 20) names up in the library through one name
// index, built by this call, and copies a locus found into its slot.
// Returns the new locus_count: one past the last slot filled, 0 when none.
// A name not in the library leaves its slot as it was. A library that
// cannot be opened is reported ("Could not open file %s\n", code 2), and
// no name is found. With no names the library is not opened.
int16_t load_loci(locus_table& table, std::span<const std::string> marker_names, const std::string& path);

// The same with the marker names of the pedigree's first person, into the
// pedigree's own table. A pedigree without persons gets locus_count 0 and
// its slots stay as they were; nothing is reported.
int16_t load_loci(tarvik_pedigree& pedigree, const std::string& path);
