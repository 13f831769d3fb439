#pragma once
// A family as linkprep has prepared it (linked, parents added, loops
// broken) turned into the plain structure that the layout takes: each loop
// breaker's copy folded back into the breaker, so that the loop is drawn
// as a loop and the person once.

#include <cstdint>
#include <vector>

#include "drawing/pedigree_layout.h"

class tarvik_pedigree;

struct drawing_loci {
    // The marker entry of the trait (an affection locus), or -1 for none.
    int16_t trait = -1;
    // The marker entries whose genotypes go under the symbols.
    std::vector<int16_t> markers;
};

// `first_copy` is the index of the first loop breaker's copy (the number
// of persons before loops were broken); the persons from there on are
// copies. The pedigree must be linked.
drawn_family drawn_from(tarvik_pedigree& persons, int32_t first_copy, const drawing_loci& loci);
