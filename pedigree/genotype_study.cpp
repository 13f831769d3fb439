/*
 * Turns a study's per-locus columns into record text, tests its persons as a whole and puts allele
 * names into a condensing key. A numbered column holds person p's two alleles at 2 * p and 2 * p +
 * 1, so columns and persons must stay in step. The person check needs the complete list, since a
 * parent may stand after its child.
 */
#include "pedigree/genotype_study.h"

#include <unordered_map>

#include "loci/study_loci.h"
#include "support/ascii.h"
#include "support/error_reporter.h"

char genotype_study::allele_character(int index)
{
    return study_allele_character(index);
}

std::string genotype_study::phenotype(std::size_t l, std::size_t p) const
{
    const study_column& c = columns[l];
    if (!c.numbered)
        return c.texts[p];
    // Stored alleles count from 1 with 0 for unknown, while characters count from index 0: alleles
    // 1 and 10 give "1a", two unknown ones "00".
    std::string text;
    for (std::size_t k = 0; k < 2; ++k) {
        const uint16_t a = c.alleles[2 * p + k];
        text.push_back(a == 0 ? '0' : allele_character(a - 1));
    }
    return text;
}

int genotype_study::locus_index(const std::string& name) const
{
    // The comparison is exact, letter case included, and the first of several equal names wins.
    for (std::size_t i = 0; i < loci.size(); ++i)
        if (loci[i].locus_name == name)
            return static_cast<int>(i);
    return -1;
}

bool genotype_study::check_persons() const
{
    // Maps each person to an index in `persons`. The tab keeps family "a" with person "bc" apart
    // from family "ab" with person "c".
    std::unordered_map<std::string, std::size_t> seen;
    // Persons are found by identifier with ASCII case ignored, so "a" and
    // "A" would be one person.
    auto key = [](const std::string& family, const std::string& id) { return family + '\t' + ascii_upper(id); };
    for (std::size_t i = 0; i < persons.size(); ++i) {
        const study_person& p = persons[i];
        // try_emplace leaves an existing entry alone, so `at` still leads to the earlier person,
        // whose line the message gives.
        auto [at, is_new] = seen.try_emplace(key(p.family, p.id), i);
        if (!is_new)
            return reporter.fail(report_code::bad_input, "%s:%d: person %s of family %s is already on line %d\n",
                                 file.c_str(), p.line, p.id.c_str(), p.family.c_str(), persons[at->second].line);
    }
    for (const study_person& p : persons) {
        if (p.father.empty() != p.mother.empty())
            return reporter.fail(report_code::missing_item, "%s:%d: %s has only one parent; give both or none\n",
                                 file.c_str(), p.line, p.id.c_str());
        const std::pair<const std::string*, char> parents[] = {{&p.father, 'M'}, {&p.mother, 'F'}};
        for (const auto& [parent, sex] : parents) {
            if (parent->empty())
                continue;
            auto found = seen.find(key(p.family, *parent));
            // A parent who has no line in this family is accepted, and its sex goes untested.
            if (found == seen.end())
                continue;
            const study_person& q = persons[found->second];
            // A parent of unknown sex fails too, not just one of the opposite sex.
            if (q.sex == sex)
                continue;
            const char* role = sex == 'M' ? "father" : "mother";
            const char* is = q.sex == 'M' ? "male" : q.sex == 'F' ? "female" : "of unknown sex";
            return reporter.fail(report_code::conflicting_data, "%s:%d: %s %s of %s is %s (line %d)\n",
                                 file.c_str(), p.line, role, parent->c_str(), p.id.c_str(), is, q.line);
        }
    }
    return true;
}

std::string genotype_study::key_in_allele_names(const std::string& key) const
{
    std::string out;
    // The allele names of the latest header line; null after an unknown locus, whose lines then
    // pass through as they are.
    const std::vector<std::string>* names = nullptr;
    std::size_t at = 0;
    while (at < key.size()) {
        std::size_t end = key.find('\n', at);
        // The line keeps its newline, so copying it restores the key exactly, even when the last
        // line has none.
        end = end == std::string::npos ? key.size() : end + 1;
        const std::string_view line(key.data() + at, end - at);
        at = end;
        if (const std::size_t comma = line.find(", ped "); comma != std::string_view::npos) {
            const int l = locus_index(std::string(line.substr(0, comma)));
            names = l >= 0 && static_cast<std::size_t>(l) < allele_names.size() ? &allele_names[l] : nullptr;
        } else if (names != nullptr && line.size() > 5 && line.substr(1, 4) == " -> ") {
            const int a = study_allele_index(line[0]);
            // With "10" as the tenth name, "a -> 3" becomes "10 -> 3"; a character without a name
            // leaves its line unchanged.
            if (a >= 0 && static_cast<std::size_t>(a) < names->size()) {
                out += (*names)[static_cast<std::size_t>(a)];
                out += line.substr(1);
                continue;
            }
        }
        out += line;
    }
    return out;
}

study_person person_of_columns(const std::vector<std::string_view>& columns, int32_t line)
{
    // The caller must supply at least five columns, as none is tested here. The words are copied,
    // so the person outlives the line they view.
    study_person p;
    p.line = line;
    p.family = columns[0];
    p.id = columns[1];
    if (columns[2] != "0")
        p.father = columns[2];
    if (columns[3] != "0")
        p.mother = columns[3];
    p.sex = columns[4] == "1" ? 'M' : columns[4] == "2" ? 'F' : ' ';
    return p;
}
