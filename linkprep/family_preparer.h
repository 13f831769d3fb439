#pragma once
// One family made ready for the LINKAGE files: linked, checked for persons
// among their own ancestors, its loops broken, linked again, and given the
// locus table. The table is read from the library once per run, at the
// first family, since every family carries the marker names of the file's
// first record.

#include <cstddef>
#include <cstdint>
#include <string>

#include "loci/locus_table.h"
#include "pedigree/unbroken_loops.h"

class family_source;
class tarvik_pedigree;

struct family_counts {
    std::size_t pedigrees = 0;
    std::size_t persons = 0;
    std::size_t loop_breakers = 0;
    std::size_t added_parents = 0;
};

class family_preparer {
public:
    // `library` as given on the command line (empty: LOCUSLIB or LOCUSDAT.DAT).
    family_preparer(const family_source& records, std::string library);
    // A study's input gives its table itself, with no library.
    family_preparer(const family_source& records, const locus_table& given);

    // 0, or the code to end the run with after a report.
    int prepare(tarvik_pedigree& persons);

    // The table of the families prepared so far; empty before the first.
    const locus_table& table() const { return table_; }
    const family_counts& counts() const { return counts_; }
    // The index of the first loop breaker's copy in the family prepared
    // last: the number of its persons before its loops were broken.
    int32_t first_copy() const { return first_copy_; }
    void reset_counts() { counts_ = {}; }

    // With --run a loop that no breaker cuts stops the run; otherwise it is
    // only noted (drawings show it as it is).
    void require_broken_loops(bool required) { loops_must_be_broken_ = required; }
    // How the input marks a loop breaker, for the message of a loop that no
    // breaker cuts.
    void set_breaker_mark(std::string how) { breaker_mark_ = std::move(how); }

private:
    bool loops_must_be_broken_ = true;
    std::string breaker_mark_{record_breaker_mark};
    int load_table();

    const family_source& records_;
    std::string library_;
    bool table_loaded_ = false;
    locus_table table_;
    family_counts counts_;
    int32_t first_copy_ = 0;
};
