#pragma once
// A study as a LINKAGE pedigree file or a PLINK text set holds it: its
// persons, their families, and every locus's phenotypes kept beside the
// persons in one column per locus. Persons carry no phenotypes of their
// own, so that a study of thousands of markers never meets the limits of
// a pedigree line (100 phenotypes) or of a record (20 marker entries):
// a run picks the few loci it needs (study_families) and only those are
// put on the persons it hands out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loci/locus.h"

struct study_person {
    std::string family;
    std::string id;
    // Empty when not given.
    std::string father;
    std::string mother;
    // 'M', 'F', or ' ' when not known.
    char sex = ' ';
    // The line of the pedigree file, from 1.
    int32_t line = 0;
    // A loop breaker's mark as fixed-column records carry it: '2' breaks
    // the family's first loop, '3' the next, ...; ' ' for none.
    char breaker = ' ';
};

// A person from the first five columns of a pedigree line (pedigree,
// person, father, mother, sex; a parent 0 is none, sex 1 male, 2 female,
// anything else unknown), read at `line`.
study_person person_of_columns(const std::vector<std::string_view>& columns, int32_t line);

// One locus's phenotypes over all persons, in person order.
struct study_column {
    // Numbered alleles: two per person, from 1, 0 unknown. Otherwise the
    // phenotype text of every person as a record's marker entry holds it.
    bool numbered = true;
    std::vector<uint16_t> alleles;
    std::vector<std::string> texts;
};

class genotype_study {
public:
    // The most alleles a locus takes: one letter or digit each.
    static constexpr int max_alleles = 61;

    // The pedigree file, for messages.
    std::string file;
    std::vector<study_person> persons;
    // The loci in file order, each with its column.
    std::vector<locus> loci;
    std::vector<study_column> columns;
    // The names of each numbered-allele locus's alleles in the user's own
    // files (PLINK's words, a parameter file's numbers), allele 1 first;
    // empty for the other loci.
    std::vector<std::vector<std::string>> allele_names;

    // The character that stands for allele `index` (from 0) in a marker
    // entry: 1-9, a-z, then A-Z.
    static char allele_character(int index);
    // The phenotype text of person `p` at locus `l`, as a record holds it.
    std::string phenotype(std::size_t l, std::size_t p) const;
    // The index of the locus named `name`, or -1.
    int locus_index(const std::string& name) const;

    // A condensing key ("LOCUS, ped FAMILY" and "<allele> -> <code>" lines)
    // with the study's allele characters given as the alleles' own names.
    std::string key_in_allele_names(const std::string& key) const;

    // Reports the first person named twice in a family, then the first
    // with one parent only or a parent of the wrong sex, each with the file
    // and line (code 2, the wrong sex code 1).
    bool check_persons() const;
};
