#pragma once
// Marriage allele recoding: renumbers the allele characters of one marker
// entry of a linked pedigree to at most `limit` codes, merging first the
// alleles that occur together least often in one marriage (the spouses and
// their children). The codes go into positions 7 and 8 of each phenotype,
// padded to 8 characters; one of exactly 8 is taken as recoded already.
//
// An allele is a letter or a digit other than "0"; each of a phenotype's
// first two characters is looked at on its own, and one that is not an
// allele keeps its code position blank. Codes run "1".."9", "a", "b", ...
//
// Reports (no phenotype is changed and nothing logged after either):
//   "Too many alleles in marriage between %s and %s"                code 1
//   "More than 19 alleles at marker %s in pedigree %s\n"            code 1

#include <cstdint>
#include <string>

class file_handle;
class tarvik_pedigree;

// Writes "ped <name>", one "<allele> -> <code>" line per allele and an empty
// line to `log` when one is given. 1 when done or already done, 0 after a
// failure (also when the pedigree cannot be linked).
int16_t recode_alleles(int16_t entry, int16_t limit, file_handle* log, tarvik_pedigree& pedigree);
// The same with the log appended to `log` in memory: a caller writing many
// pedigrees keeps one text instead of a stream per pedigree. May throw
// std::bad_alloc while the log grows.
int16_t recode_alleles_logged(int16_t entry, int16_t limit, std::string& log, tarvik_pedigree& pedigree);
