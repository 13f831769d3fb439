/*
 * Fills a locus table from the library by marker name. The pedigree version gathers the names of
 * the first person's markers and passes them on with the pedigree's table; the other opens the
 * library once and looks up each name, slot by slot.
 */
#include "loci/load_loci.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/hasher.h"

std::string locus_library_path(const std::string& path)
{
    if (!path.empty())
        return path;
    const char* from_environment = std::getenv("LOCUSLIB");
    if (from_environment != nullptr && *from_environment != '\0')
        return from_environment;
    return "LOCUSDAT.DAT";
}

int16_t load_loci(locus_table& table, std::span<const std::string> marker_names, const std::string& path)
{
    // Cleared before the early returns, so that they leave a table with no loci in use.
    table.locus_count = 0;
    std::size_t wanted = std::min<std::size_t>(marker_names.size(), locus_table::slots);
    if (wanted == 0)
        return 0;

    hasher library;
    if (!library.open(locus_library_path(path), "r"))
        return 0;
    locus found(20, 20);
    for (std::size_t i = 0; i < wanted; ++i) {
        if (!library.lookup(marker_names[i], found))
            continue;
        table.loci[i] = found;
        // A position, not a tally: if only the third of three names is found, the count is 3 and
        // slots 0 and 1 keep their old contents.
        table.locus_count = static_cast<int16_t>(i + 1);
    }
    return table.locus_count;
}

int16_t load_loci(tarvik_pedigree& pedigree, const std::string& path)
{
    const tarvik_person* first = pedigree.count() > 0 ? pedigree.tarvik_at(0) : nullptr;
    if (first == nullptr) {
        pedigree.loci.locus_count = 0;
        return 0;
    }
    std::vector<std::string> names;
    try {
        for (const marker_entry& m : first->markers)
            names.push_back(m.marker_name);
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, "Out of memory in load_loci()");
    }
    return load_loci(pedigree.loci, names, path);
}
