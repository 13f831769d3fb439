#pragma once
// Reads the locus blocks of a LINKAGE parameter file.

#include <cstdint>
#include <string_view>

class file_handle;
class locus;

enum class linkage_block {
    read,      // a block was read into the locus
    none_left, // the file ended before a locus line
    failed,    // a fault was reported (codes 3, 4, 5)
};

// Reads the next locus block into `target`, which is reset first and needs
// room for 20 alleles and 20 classes. `label` names the locus in the
// message that refuses a number which is not finite.
linkage_block read_linkage_block(file_handle& file, bool sex_linked, locus& target, std::string_view label = "?");
// The same, with the block's first line (type and allele count, and the
// comment after them) in `locus_line`.
linkage_block read_linkage_block(file_handle& file, bool sex_linked, locus& target, std::string_view label,
                                 std::string& locus_line);

// The same as 1 when a block was read, else 0.
int16_t read_linkage_locus(file_handle& file, bool sex_linked, locus& target);
