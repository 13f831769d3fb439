#pragma once
// The loci of a LINKAGE parameter file, for reading the pedigree file that
// it describes: the header line (number of loci, risk locus, sex-linked
// flag), the mutation and order lines, then one block per locus. A locus
// is named by the `<<` comment of its first line when that comment is one
// word, else L001, L002, ... by its place in the file.

#include <string>
#include <vector>

#include "loci/locus.h"

struct parameter_file_loci {
    std::vector<locus> loci;
    bool sex_linked = false;
};

// False after a report: those of the block reader, and (code 2, with the
// file and line) a header that does not give the number of loci, a name
// given twice, a file that ends before its loci.
bool read_parameter_file_loci(const std::string& file, parameter_file_loci& out);
