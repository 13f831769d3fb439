#pragma once
// Finding a chosen locus in a pedigree's locus table by name.

#include <cstdint>
#include <string>

#include "loci/locus_table.h"

// Slot of the first locus in use whose name equals `name` byte for byte;
// -1 when none does. The empty name is no locus: the table's gaps have it.
int16_t find_locus_slot(const locus_table& table, const std::string& name);
