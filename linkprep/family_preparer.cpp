#include "linkprep/family_preparer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "linkprep/run_reporting.h"
#include "loci/load_loci.h"
#include "pedigree/ancestry_check.h"
#include "pedigree/family_source.h"
#include "pedigree/tarvik_pedigree.h"
#include "pedigree/unbroken_loops.h"

namespace {

int16_t link(tarvik_pedigree& persons)
{
    persons.do_pointers();
    if (first_error() != 0 || !persons.linked())
        return static_cast<int16_t>(failure());
    return 0;
}

// True when neither --library nor LOCUSLIB named the library and the one
// looked for in its place cannot be opened.
bool no_library_named(const std::string& library)
{
    const char* from_environment = std::getenv("LOCUSLIB");
    if (!library.empty() || (from_environment != nullptr && *from_environment != '\0'))
        return false;
    std::FILE* f = std::fopen(locus_library_path(library).c_str(), "r");
    if (f == nullptr)
        return true;
    std::fclose(f);
    return false;
}

} // namespace

family_preparer::family_preparer(const family_source& records, std::string library)
    : records_(records), library_(std::move(library))
{
}

family_preparer::family_preparer(const family_source& records, const locus_table& given)
    : records_(records), table_loaded_(true), table_(given)
{
}

int family_preparer::load_table()
{
    table_loaded_ = true;
    const std::vector<std::string> names = records_.marker_names();
    load_loci(table_, names, library_);
    if (first_error() != 0 && no_library_named(library_))
        std::fputs(
            "linkprep: name the locus library with --library FILE or the environment "
            "variable LOCUSLIB\n",
            stderr);
    return first_error();
}

// Linking first, so that break_loops finds the pedigree linked and never
// walks it before the ancestry has been checked.
int family_preparer::prepare(tarvik_pedigree& persons)
{
    const std::size_t records = static_cast<std::size_t>(persons.count());
    if (int code = link(persons))
        return code;
    const std::size_t linked = static_cast<std::size_t>(persons.count());
    first_copy_ = persons.count();
    if (!check_ancestry(persons))
        return failure();
    if (persons.break_loops() == 0 || first_error() != 0)
        return failure();
    if (int code = link(persons))
        return code;
    // Left to the LINKAGE programs, a loop ends unknown with its own words;
    // without a run of them the files are still written, with a note.
    if (loops_must_be_broken_ && !check_loops_broken(persons, persons.pedigree_name, breaker_mark_))
        return failure();
    if (!loops_must_be_broken_)
        if (const std::string loop = unbroken_loop_text(persons, persons.pedigree_name, breaker_mark_);
            !loop.empty())
            std::fprintf(stderr, "linkprep: note: %s; unknown refuses such a pedigree, as --run does\n",
                         loop.c_str());
    if (!table_loaded_)
        if (int code = load_table())
            return code;
    // A family's pedigree is new, and the slots of the table past those in
    // use are as new: only those in use need copying, once per family.
    persons.loci.locus_count = table_.locus_count;
    for (int16_t i = 0; i < table_.in_use(); ++i)
        persons.loci.loci[static_cast<std::size_t>(i)] = table_.loci[static_cast<std::size_t>(i)];
    counts_.pedigrees += 1;
    counts_.persons += static_cast<std::size_t>(persons.count());
    counts_.added_parents += linked - records;
    counts_.loop_breakers += static_cast<std::size_t>(persons.count()) - linked;
    return 0;
}
