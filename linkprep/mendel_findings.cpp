/*
 * Turns pedigree text into per-family tables of persons and genotypes, words the findings made on
 * them, and writes the text again with the genotypes in question set to 0. Findings refer back by
 * position: the family is the index of its block, the person counts the lines that have enough
 * fields, and the locus is an index into the widths. mendel_families and wiped_pedigree therefore
 * need the same blocks and widths, and must skip the same lines.
 */
#include "linkprep/mendel_findings.h"

#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

namespace {

struct person_line {
    std::string_view line;
    std::vector<field_span> fields;
};

// Each line keeps its line feed, and a last line without one is kept too, so joining the lines
// gives back the text exactly. The views point into text, which must outlive them.
std::vector<person_line> lines_of(std::string_view text)
{
    std::vector<person_line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        person_line l{text.substr(at, next - at), {}};
        std::size_t rest = 0;
        l.fields = pedigree_fields(l.line, rest);
        lines.push_back(std::move(l));
        at = next;
    }
    return lines;
}

long number_at(const person_line& l, std::size_t field)
{
    const field_span& f = l.fields[field];
    // strtol needs a terminated string, hence the copy. A field that does not start with a number
    // reads as 0.
    return std::strtol(std::string(l.line.substr(f.start, f.end - f.start)).c_str(), nullptr, 10);
}

// The identifier that the writer puts after "<<-", or the person number.
std::string name_of(const person_line& l)
{
    const std::size_t mark = l.line.find("<<-");
    if (mark != std::string_view::npos) {
        std::string_view rest = l.line.substr(mark + 3);
        const std::size_t start = rest.find_first_not_of(" \t");
        const std::size_t end = rest.find_last_not_of(" \t\r\n");
        if (start != std::string_view::npos)
            return std::string(rest.substr(start, end + 1 - start));
    }
    return std::to_string(number_at(l, 1));
}

// The index of each locus's first field, with one more entry at the end. Widths 2, 1, 2 give
// offsets 0, 2, 3, 5 after the leading fields, so the last entry is also the number of fields a
// complete line must have.
std::vector<std::size_t> starts_of(const std::vector<int>& widths)
{
    std::vector<std::size_t> first(widths.size() + 1, pedigree_leading_fields);
    for (std::size_t i = 0; i < widths.size(); ++i)
        first[i + 1] = first[i] + static_cast<std::size_t>(widths[i]);
    return first;
}

} // namespace

const char mendel_table_header[] = "family\tpedigree\tperson\tlocus\tproblem\n";

std::vector<mendel_family> mendel_families(const std::vector<pedigree_block>& blocks,
                                           const std::vector<int>& widths, const std::vector<bool>& checked)
{
    const std::vector<std::size_t> first = starts_of(widths);
    std::vector<mendel_family> families;
    for (const pedigree_block& b : blocks) {
        mendel_family family;
        family.pedigree = b.pedigree;
        family.genotypes.assign(widths.size(), {});
        std::map<long, int> index;
        std::vector<std::pair<long, long>> parents;
        for (const person_line& l : lines_of(b.text)) {
            // wiped_pedigree applies the same test before it counts a person. If the two differed,
            // findings would wipe the wrong lines.
            if (l.fields.size() < first.back())
                continue;
            index[number_at(l, 1)] = static_cast<int>(family.persons.size());
            family.persons.push_back({name_of(l), -1, -1});
            parents.emplace_back(number_at(l, 2), number_at(l, 3));
            for (std::size_t k = 0; k < widths.size(); ++k) {
                // A locus that is not checked, or does not have two fields, still gets a 0 0
                // entry, so that genotypes[k] stays in step with persons.
                genotype g{0, 0};
                if (checked[k] && widths[k] == 2)
                    g = {static_cast<int>(number_at(l, first[k])), static_cast<int>(number_at(l, first[k] + 1))};
                family.genotypes[k].push_back(g);
            }
        }
        // Parents are resolved only after the whole block is read, because a parent's line may
        // come after the child's. Unless both are found, the person keeps -1 for both.
        for (std::size_t p = 0; p < parents.size(); ++p) {
            auto father = index.find(parents[p].first), mother = index.find(parents[p].second);
            if (father != index.end() && mother != index.end())
                family.persons[p] = {family.persons[p].name, father->second, mother->second};
        }
        // Pushed even when no line was usable, so that family indexes stay equal to block indexes.
        families.push_back(std::move(family));
    }
    return families;
}

std::string mendel_finding_text(const mendel_finding& finding, const std::vector<mendel_family>& families,
                                const std::vector<std::string>& loci)
{
    const mendel_family& family = families[finding.family];
    std::string text = "family " + family.word + " (pedigree " + std::to_string(family.pedigree) + ")";
    // A negative person means that the finding names no single person; the table shows "-" there.
    if (finding.person >= 0)
        text += ", person " + family.persons[static_cast<std::size_t>(finding.person)].name;
    return text + ", locus " + loci[finding.locus] + ": " + finding.what;
}

std::string mendel_table_text(const std::vector<mendel_finding>& findings,
                              const std::vector<mendel_family>& families, const std::vector<std::string>& loci)
{
    std::string text = mendel_table_header;
    for (const mendel_finding& finding : findings) {
        const mendel_family& family = families[finding.family];
        const std::string person =
            finding.person >= 0 ? family.persons[static_cast<std::size_t>(finding.person)].name : "-";
        text += family.word + "\t" + std::to_string(family.pedigree) + "\t" + person + "\t" + loci[finding.locus] +
                "\t" + finding.what + "\n";
    }
    return text;
}

std::string wiped_pedigree(const std::vector<pedigree_block>& blocks, const std::vector<int>& widths,
                           const std::vector<mendel_finding>& findings)
{
    const std::vector<std::size_t> first = starts_of(widths);
    // (family, person in the family, locus) to wipe.
    std::set<std::tuple<std::size_t, int, std::size_t>> wiped;
    // A finding wipes the whole nuclear family at its locus: father, mother and the listed
    // children. The set merges persons named by several findings, and a negative index matches no
    // line.
    for (const mendel_finding& f : findings) {
        wiped.insert({f.family, f.father, f.locus});
        wiped.insert({f.family, f.mother, f.locus});
        for (int c : f.children)
            wiped.insert({f.family, c, f.locus});
    }
    std::string text;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        int person = 0;
        for (const person_line& l : lines_of(blocks[b].text)) {
            std::string line(l.line);
            if (l.fields.size() >= first.back()) {
                // From the last field back, so that earlier positions hold.
                for (std::size_t k = widths.size(); k-- > 0;) {
                    if (!wiped.count({b, person, k}))
                        continue;
                    // All fields of the locus are wiped, whatever its width.
                    for (std::size_t i = first[k + 1]; i-- > first[k];) {
                        const field_span& f = l.fields[i];
                        // The 0 is padded on the left to the old width, so columns stay aligned:
                        // "12" becomes " 0".
                        line.replace(f.start, f.end - f.start, std::string(f.end - f.start - 1, ' ') + "0");
                    }
                }
                ++person;
            }
            // Lines with too few fields are copied unchanged.
            text += line;
        }
    }
    return text;
}
