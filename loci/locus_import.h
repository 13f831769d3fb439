#pragma once
// Appends the loci of a LINKAGE parameter file to a locus library under
// generated names L001, L002, ...

#include <cstdint>
#include <string>

class file_handle;

// Opens the parameter file ("r") and the library (for appending), refuses
// a library that is the parameter file, takes the library for the run and
// converts; the closing is checked. The code of the first report, 0 when
// none.
int convert_loci(const std::string& infile, const std::string& outfile, int32_t start_num);

// Reads the three header lines and the declared locus blocks of `in` and
// writes each locus to `out` as soon as it has been read, named "L%03d" of
// start_num plus its block number, in one write each (see
// library_appender). 1 when every declared locus was written; 0 after a
// report.
int16_t convert_loci(file_handle& in, file_handle& out, int32_t start_num);
