#pragma once
// The LINKAGE pedigree file (PED or PPD lines) of a fixed-column pedigree
// for chosen loci of its locus table, with the allele-condensing key.

#include <cstdint>
#include <span>
#include <string>

class file_handle;
class tarvik_pedigree;

// Writes one line per person of `pedigree`, in pedigree order, to `file`
// (open for writing, in binary mode so the CR LF line ends stay), with one
// phenotype per name, in the order of `names`. `pedigree_number` -1 keeps
// each person's own pedigree number. Loci marked CONDENSE are first recoded
// within the pedigree's marriages; with `write_key` the recoding is
// appended to CONDENSE.KEY in the current directory after "<name>, ";
// every write of the key is checked.
// An unlinked pedigree is linked first.
// Returns 1 on success, 0 after a reported failure, 8 when memory for an
// output person or its phenotype cannot be had. Reports:
//   "Unkown locus %s" (code 1, each unknown name, before anything is done)
//   "Too many loci for a pedigree file: %zu, at most %d\n" (code 1)
//   "Could not open file CONDENSE.KEY\n" (code 2), and those of linking,
//   recoding, conversion and phenotype coding.
// Persons written before a failure stay in the file.
int16_t write_linkage_pedigree(tarvik_pedigree& pedigree, int32_t pedigree_number, file_handle& file,
                               std::span<const std::string> names, bool ppd_layout, bool write_key);
// The same with the key appended to `key`, an open stream of the caller's,
// instead of CONDENSE.KEY in the current directory (when `write_key`).
// A key line that cannot be written is reported ("Could not write %s\n",
// code 2).
int16_t write_linkage_pedigree(tarvik_pedigree& pedigree, int32_t pedigree_number, file_handle& file,
                               std::span<const std::string> names, bool ppd_layout, bool write_key,
                               file_handle* key);
