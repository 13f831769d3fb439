/*
 * Groups the persons of each family by parent pair, then searches at each locus for one father
 * genotype and one mother genotype that together can give every typed child. When the search
 * fails, it is repeated child by child to decide whether findings name single persons or the
 * sibship as a whole. Findings are appended to one vector that the caller's loops pass down, so
 * loop order is result order.
 */
#include "pedigree/mendel_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

bool typed(const genotype& g)
{
    return g[0] != 0 && g[1] != 0;
}

std::string text_of(const genotype& g)
{
    return std::to_string(g[0]) + "/" + std::to_string(g[1]);
}

// Whether parents `f` and `m` can give child `c`.
bool can_give(const genotype& f, const genotype& m, const genotype& c)
{
    // Alleles carry no parental origin, so both assignments are tried: father 1/2, mother 3/3 and
    // child 3/1 fail the first and pass the second.
    auto has = [](const genotype& g, int a) { return g[0] == a || g[1] == a; };
    return (has(f, c[0]) && has(m, c[1])) || (has(f, c[1]) && has(m, c[0]));
}

// The genotypes a parent may have: its own when typed, else every pair of
// the alleles that the children carry, with one allele beyond them when
// the locus has more (it stands for all the others).
std::vector<genotype> choices(const genotype& own, const std::set<int>& seen, int alleles)
{
    if (typed(own))
        return {own};
    std::vector<int> pool(seen.begin(), seen.end());
    // Children carrying {1, 2} at a locus of 3 alleles give the pool {1, 2, -1} and so six
    // genotypes. The -1 equals no positive allele number, so it never explains a child's allele.
    if (static_cast<int>(pool.size()) < alleles)
        pool.push_back(-1);
    std::vector<genotype> out;
    // Starting j at i includes homozygotes and yields each unordered pair once.
    for (std::size_t i = 0; i < pool.size(); ++i)
        for (std::size_t j = i; j < pool.size(); ++j)
            out.push_back({pool[i], pool[j]});
    return out;
}

struct nuclear_family {
    int father, mother;
    std::vector<int> children;
};

std::vector<nuclear_family> nuclear_families(const mendel_family& family)
{
    std::vector<nuclear_family> out;
    std::map<std::pair<int, int>, std::size_t> index;
    for (std::size_t p = 0; p < family.persons.size(); ++p) {
        const mendel_person& person = family.persons[p];
        // A person with just one parent recorded is skipped as well as a founder.
        if (person.father < 0 || person.mother < 0)
            continue;
        // The map holds positions in `out`, not pointers, because push_back may move the elements.
        // An existing pair keeps its position, so families stay in the order of their first child.
        auto [at, added] = index.try_emplace({person.father, person.mother}, out.size());
        if (added)
            out.push_back({person.father, person.mother, {}});
        out[at->second].children.push_back(static_cast<int>(p));
    }
    return out;
}

// Findings of one nuclear family at one locus.
void check_one(const mendel_family& family, std::size_t f, std::size_t locus, int alleles, const nuclear_family& n,
               std::vector<mendel_finding>& found)
{
    const std::vector<genotype>& g = family.genotypes[locus];
    std::set<int> seen;
    std::vector<int> typed_children;
    for (int c : n.children)
        if (typed(g[static_cast<std::size_t>(c)])) {
            typed_children.push_back(c);
            seen.insert(g[static_cast<std::size_t>(c)][0]);
            seen.insert(g[static_cast<std::size_t>(c)][1]);
        }
    if (typed_children.empty())
        return;
    const genotype& father = g[static_cast<std::size_t>(n.father)];
    const genotype& mother = g[static_cast<std::size_t>(n.mother)];
    const std::vector<genotype> fathers = choices(father, seen, alleles);
    const std::vector<genotype> mothers = choices(mother, seen, alleles);
    auto gives = [&](const genotype& a, const genotype& b, const std::vector<int>& children) {
        return std::all_of(children.begin(), children.end(),
                           [&](int c) { return can_give(a, b, g[static_cast<std::size_t>(c)]); });
    };
    // One parental pair must serve all the given children at once; a different pair for each child
    // does not count.
    auto possible = [&](const std::vector<int>& children) {
        for (const genotype& a : fathers)
            for (const genotype& b : mothers)
                if (gives(a, b, children))
                    return true;
        return false;
    };
    if (possible(typed_children))
        return;
    const std::string& father_name = family.persons[static_cast<std::size_t>(n.father)].name;
    const std::string& mother_name = family.persons[static_cast<std::size_t>(n.mother)].name;
    auto parent_text = [&](const std::string& name, const genotype& own) {
        return name + " (" + (typed(own) ? text_of(own) : std::string("untyped")) + ")";
    };
    const std::string parents =
        "father " + parent_text(father_name, father) + " and mother " + parent_text(mother_name, mother);
    mendel_finding base{f, locus, n.father, n.mother, n.children, -1, {}};
    bool named = false;
    // Each child is tried alone against the same parental choices. This can fail only if a parent
    // is typed, since untyped parents can both draw on the child's own alleles.
    for (int c : typed_children) {
        if (possible({c}))
            continue;
        mendel_finding finding = base;
        finding.person = c;
        finding.what = "genotype " + text_of(g[static_cast<std::size_t>(c)]) + " cannot come from " + parents;
        found.push_back(std::move(finding));
        named = true;
    }
    if (named)
        return;
    // Each child is possible alone but not all together: with both parents untyped, children 1/1,
    // 2/2 and 3/3 would need three alleles in each parent.
    std::string genotypes;
    for (int c : typed_children)
        genotypes += (genotypes.empty() ? "" : ", ") + family.persons[static_cast<std::size_t>(c)].name + " " +
                     text_of(g[static_cast<std::size_t>(c)]);
    base.what = "the children's genotypes " + genotypes + " cannot all come from " + parents;
    found.push_back(std::move(base));
}

} // namespace

std::vector<mendel_finding> check_mendel(const std::vector<mendel_family>& families,
                                         const std::vector<int>& alleles)
{
    std::vector<mendel_finding> found;
    for (std::size_t f = 0; f < families.size(); ++f) {
        const std::vector<nuclear_family> nuclear = nuclear_families(families[f]);
        // Loci beyond the shorter of the two tables are not checked.
        for (std::size_t l = 0; l < alleles.size() && l < families[f].genotypes.size(); ++l) {
            if (alleles[l] <= 0)
                continue;
            for (const nuclear_family& n : nuclear)
                check_one(families[f], f, l, alleles[l], n, found);
        }
    }
    return found;
}
