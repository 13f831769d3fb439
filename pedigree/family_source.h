#pragma once
// Where a run's families come from: fixed-column records, or a study read
// from a LINKAGE pedigree file or a PLINK text set. Each family is handed
// out as a fresh pedigree of fixed-column persons, so that linking, added
// parents, loop breaking, condensing and the writers treat every input
// form alike.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class tarvik_pedigree;

class family_source {
public:
    virtual ~family_source() = default;

    virtual std::size_t family_count() const = 0;
    virtual const std::string& word(std::size_t index) const = 0;
    // The LINKAGE pedigree number of every person of the family.
    virtual int32_t number(std::size_t index) const = 0;
    // True when the numbers are the family words themselves; otherwise
    // they count the families 1, 2, ... and need the key file.
    virtual bool numbers_from_words() const = 0;
    // The family's persons in a new pedigree, or none after a report.
    virtual std::unique_ptr<tarvik_pedigree> load(std::size_t family) = 0;
    // Takes back a family done with; its persons may serve the next one.
    virtual void give_back(std::unique_ptr<tarvik_pedigree> persons) { persons.reset(); }
    // The names of the marker entries that every person carries, entry by
    // entry: the loci that the locus table gives.
    virtual std::vector<std::string> marker_names() const = 0;
    // The family key: one "%d %s\n" line per family, number and word.
    virtual std::string family_key_text() const = 0;
};
