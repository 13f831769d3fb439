/*
 * Searches the slots in use from the first on, after turning away an empty name.
 */
#include "loci/locus_lookup.h"

int16_t find_locus_slot(const locus_table& table, const std::string& name)
{
    if (name.empty())
        return -1;
    for (int16_t i = 0; i < table.in_use(); ++i)
        if (table.loci[static_cast<std::size_t>(i)].locus_name == name)
            return i;
    return -1;
}
