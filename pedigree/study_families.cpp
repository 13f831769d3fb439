/*
 * Groups a study's persons by family word, numbers the families and builds a pedigree for one
 * family on request. The constructor groups once and keeps positions in the study's person list,
 * not copies. load() goes back to the study through a reference, so the study must outlive this
 * object and its persons must keep their places. The order of the chosen loci sets both the marker
 * slots in load() and the list from marker_names().
 */
#include "pedigree/study_families.h"

#include <new>
#include <set>
#include <unordered_map>

#include "pedigree/genotype_study.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"

namespace {

// Nine digits at most keep the value within int32_t, so the conversions in the constructor can
// neither overflow nor throw.
bool all_digits(const std::string& word)
{
    return !word.empty() && word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos;
}

// The family and the person with a stroke between, so that family 1's
// person 12 and family 11's person 2 read apart in messages and files.
std::string identifier(const std::string& family, const std::string& person)
{
    return family + "/" + person;
}

} // namespace

study_families::study_families(const genotype_study& study, std::vector<std::size_t> chosen)
    : study_(study), chosen_(std::move(chosen))
{
    std::unordered_map<std::string, std::size_t> of_word;
    for (std::size_t i = 0; i < study.persons.size(); ++i) {
        // The size taken here is the position that the push_back below fills for a new family.
        auto [at, is_new] = of_word.try_emplace(study.persons[i].family, families_.size());
        if (is_new)
            families_.push_back({study.persons[i].family, 0, {}});
        families_[at->second].persons.push_back(i);
    }
    // Numbered as records are: by the words when they are distinct numbers.
    std::set<int32_t> seen;
    // The order of the tests matters: std::stol() would throw on a word without digits. One bad
    // word settles it for all families. Words 7 and 3 are kept as numbers; 7 and 07 are the same
    // number, so those families become 1 and 2.
    for (const family& f : families_)
        numbers_from_words_ = numbers_from_words_ && all_digits(f.word) && std::stol(f.word) > 0 &&
                              seen.insert(static_cast<int32_t>(std::stol(f.word))).second;
    int32_t next = 1;
    for (family& f : families_)
        f.number = numbers_from_words_ ? static_cast<int32_t>(std::stol(f.word)) : next++;
}

// Builds a new pedigree at each call and gives it to the caller; none after a failure. The index
// is not checked.
std::unique_ptr<tarvik_pedigree> study_families::load(std::size_t index)
{
    const family& f = families_[index];
    try {
        auto persons = std::make_unique<tarvik_pedigree>(32, f.word);
        for (std::size_t i : f.persons) {
            const study_person& p = study_.persons[i];
            auto record = std::make_unique<tarvik_person>();
            record->family = f.word;
            record->individual = p.id;
            record->sex_code = std::string(1, p.sex);
            // A blank breaker leaves the proband status empty.
            if (p.breaker != ' ')
                record->proband_status = std::string(1, p.breaker);
            record->sex = p.sex;
            record->father_code = p.father;
            record->mother_code = p.mother;
            record->id = identifier(f.word, p.id);
            // Without this test an unknown father would get the identifier "FAMILY/", which looks
            // like a named parent.
            if (!p.father.empty())
                record->father_id = identifier(f.word, p.father);
            if (!p.mother.empty())
                record->mother_id = identifier(f.word, p.mother);
            // Slot k takes chosen locus k; the second bound keeps the writes inside the fixed
            // marker array.
            for (std::size_t k = 0; k < chosen_.size() && k < tarvik_person::max_markers; ++k)
                record->markers[k] = {study_.loci[chosen_[k]].locus_name, study_.phenotype(chosen_[k], i)};
            // On failure the persons added so far go with the pedigree.
            if (!persons->add(std::move(record)))
                return nullptr;
        }
        return persons;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in study_families::load()");
        return nullptr;
    }
}

std::vector<std::string> study_families::marker_names() const
{
    std::vector<std::string> names;
    for (std::size_t k : chosen_)
        names.push_back(study_.loci[k].locus_name);
    return names;
}

// One line per family, its number and then its word, which leads back from the numbers to the
// words when they differ.
std::string study_families::family_key_text() const
{
    std::string text;
    for (const family& f : families_)
        text += std::to_string(f.number) + " " + f.word + "\n";
    return text;
}
