#pragma once
// The families of a study with the phenotypes of a few chosen loci: each
// family is handed out as a pedigree of fixed-column persons whose marker
// entry k holds chosen locus k, so that it goes the road of the records.
// Families keep the order of their first person in the file, and persons
// their file order within the family, whatever the order of the lines.
// A person's identifier is "FAMILY/PERSON".

#include <cstddef>
#include <string>
#include <vector>

#include "pedigree/family_source.h"

class genotype_study;

class study_families : public family_source {
public:
    // `chosen`: indices of the study's loci, at most 20.
    study_families(const genotype_study& study, std::vector<std::size_t> chosen);

    std::size_t family_count() const override { return families_.size(); }
    const std::string& word(std::size_t index) const override { return families_[index].word; }
    int32_t number(std::size_t index) const override { return families_[index].number; }
    bool numbers_from_words() const override { return numbers_from_words_; }
    std::unique_ptr<tarvik_pedigree> load(std::size_t family) override;
    std::vector<std::string> marker_names() const override;
    std::string family_key_text() const override;

private:
    struct family {
        std::string word;
        int32_t number = 0;
        std::vector<std::size_t> persons;
    };

    const genotype_study& study_;
    std::vector<std::size_t> chosen_;
    std::vector<family> families_;
    bool numbers_from_words_ = true;
};
