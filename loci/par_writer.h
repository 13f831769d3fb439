#pragma once
// The locus part of a LINKAGE parameter file (.PAR) for chosen loci of a
// pedigree's locus table.

#include <cstdint>
#include <span>
#include <string>

#include "loci/locus_table.h"

// Writes base_name, cut at the first full stop of its last path component
// and given ".PAR", with the header lines and one block per named locus, in
// the order of `names` (each matched exactly against the table's loci in
// use). base_name is changed in place to the name of the file written.
// Every name is looked up before the file is created: an unknown name
// ("Unknown locus %s", code 1), a binary-factor locus whose codes differ in
// length (code 2) or an earlier report leaves any existing file untouched.
// A file that cannot be created ("Could not open file %s\n") or written
// ("Could not write file %s\n") is reported with code 2.
// Returns the chromosome of the second named locus, of the only one when a
// single name is given; 0 with no names and after any failure.
int16_t write_par(const locus_table& table, std::string& base_name, std::span<const std::string> names);

class file_handle;
// The same into `file`, open for writing in binary mode and named in the
// messages by its name; the caller closes it.
int16_t write_par(const locus_table& table, file_handle& file, std::span<const std::string> names);

// The same as a text in memory, `name` naming it in messages; false after
// a report.
bool par_text(const locus_table& table, std::span<const std::string> names, const std::string& name,
              std::string& text);
