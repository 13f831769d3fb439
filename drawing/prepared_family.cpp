/*
 * Turns a linked pedigree into the plain list of persons to draw, using one map from a person's
 * record to its index. The originals are entered first, then each copy that can be matched takes
 * the index of the person it duplicates, and only then are parents looked up. A parent link that
 * points to a copy therefore comes out as a link to the breaker. Labels, affection and genotype
 * lines are cut from blank-padded text on the way.
 */
#include "drawing/prepared_family.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "pedigree/tarvik_pedigree.h"

namespace {

const std::string copy_prefix = "XX";

// Cuts spaces only, not tabs or line breaks. Text of nothing but spaces gives an empty string,
// which the callers test for.
std::string trimmed(std::string_view text)
{
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos)
        return {};
    return std::string(text.substr(from, text.find_last_not_of(' ') - from + 1));
}

// The person's code within the family: its individual columns, or for a
// parent that linking added the identifier without the family word.
std::string label_of(const tarvik_person& p)
{
    std::string code = trimmed(p.individual);
    if (!code.empty())
        return code;
    const std::string id = p.id ? std::string(*p.id) : std::string();
    const std::string word = p.family_word();
    // With the family word "F1", the identifier "F17" gives "7". An identifier equal to the word
    // is kept whole, so that the cut never leaves an empty label.
    return id.compare(0, word.size(), word) == 0 && id.size() > word.size() ? id.substr(word.size()) : id;
}

affection_status affection_of(const tarvik_person& p, int16_t trait)
{
    if (trait < 0)
        return affection_status::unknown;
    const std::string status = trimmed(p.markers[static_cast<std::size_t>(trait)].marker_phenotype);
    if (status.empty())
        return affection_status::unknown;
    // Only the first character after the blanks decides: "2 1" is affected, and "0" or a letter is
    // unknown.
    return status[0] == '2'   ? affection_status::affected
           : status[0] == '1' ? affection_status::unaffected
                              : affection_status::unknown;
}

// "D1S2 AE", and for a locus condensed in this family its codes: "D1S2 AE (13)".
std::string genotype_of(const tarvik_pedigree& persons, const tarvik_person& p, int16_t slot)
{
    const locus& l = persons.loci.loci[static_cast<std::size_t>(slot)];
    const std::string& text = p.markers[static_cast<std::size_t>(slot)].marker_phenotype;
    std::string line = l.locus_name + " ";
    // The eight characters are six of genotype and two of codes: "AE    13" gives "AE (13)". A
    // blank genotype shows as "-", and blank codes leave out the parentheses.
    if (l.condense && text.size() == 8) {
        const std::string given = trimmed(std::string_view(text).substr(0, 6));
        const std::string codes = trimmed(std::string_view(text).substr(6, 2));
        return line + (given.empty() ? "-" : given) + (codes.empty() ? "" : " (" + codes + ")");
    }
    const std::string given = trimmed(text);
    return line + (given.empty() ? "-" : given);
}

} // namespace

drawn_family drawn_from(tarvik_pedigree& persons, int32_t first_copy, const drawing_loci& loci)
{
    drawn_family family;
    const int32_t n = persons.count();
    // A first_copy beyond the count means that there are no copies; the clamp keeps the loops
    // below within the persons.
    first_copy = std::min(first_copy, n);
    // Every person's place among those drawn; a copy takes its breaker's.
    std::unordered_map<const person*, int> place;
    for (int32_t i = 0; i < first_copy; ++i)
        place[persons.person_at(i)] = i;
    std::vector<int> breakers;
    for (int32_t i = first_copy; i < n; ++i) {
        const person* copy = persons.person_at(i);
        const std::string id = copy != nullptr && copy->id ? std::string(*copy->id) : std::string();
        // The identifier without its first two characters is the breaker's: "XXF17" looks up
        // "F17". The result must lie below first_copy, so that a copy never stands for another
        // copy.
        const int32_t breaker = id.size() > copy_prefix.size() ? persons.find(id.substr(copy_prefix.size())) : -1;
        if (breaker >= 0 && breaker < first_copy) {
            place[copy] = breaker;
            breakers.push_back(breaker);
        }
    }
    if (const tarvik_person* first = persons.tarvik_at(0))
        family.word = first->family_word();
    for (int32_t i = 0; i < first_copy; ++i) {
        const tarvik_person* p = persons.tarvik_at(i);
        if (p == nullptr)
            continue;
        drawn_person d;
        d.label = label_of(*p);
        d.sex = p->sex == 'M' || p->sex == 'F' ? p->sex : 'X';
        d.affection = affection_of(*p, loci.trait);
        d.added = p->origin == 100;
        d.proband = persons.proband_given && persons.proband == p;
        if (p->parents != nullptr) {
            const auto father = place.find(p->parents->father);
            const auto mother = place.find(p->parents->mother);
            // Parents are set as a pair: when either is not in the map, the person is drawn with
            // neither.
            if (father != place.end() && mother != place.end()) {
                d.father = father->second;
                d.mother = mother->second;
            }
        }
        for (int16_t slot : loci.markers)
            d.notes.push_back(genotype_of(persons, *p, slot));
        family.persons.push_back(std::move(d));
    }
    for (int b : breakers)
        family.persons[static_cast<std::size_t>(b)].loop_breaker = true;
    return family;
}
