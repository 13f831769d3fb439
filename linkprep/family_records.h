#pragma once
// Reading a file of fixed-column person records into one pedigree per
// family word, in the order of each family's first appearance, and the
// pedigree numbers the LINKAGE files give them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pedigree/tarvik_pedigree.h"

struct family {
    std::string word;
    // The LINKAGE pedigree number of every person of the family.
    int32_t number = 0;
    std::unique_ptr<tarvik_pedigree> persons;
};

struct family_set {
    std::vector<family> families;
    // True when the numbers are the family words themselves; otherwise
    // they count the families 1, 2, ... and need the key file.
    bool numbers_from_words = true;
};

// Reads RECORDS. Blank lines are skipped. Every record must name a family
// and an individual, once per family, and carry the marker names of the
// first record in the same entries. Reports name the file and the line
// (code 2); false after one.
bool read_families(const std::string& records, family_set& set);

// The family key: one "%d %s\n" line per family, number and word.
std::string family_key_text(const family_set& set);
