/*
 * Turns a family, given as persons with father and mother indices, into drawing coordinates: rows
 * for the generations, an x for each person, marriage lines and sibship bars. lay_out builds the
 * graph of marriages and then assigns the rows, and it stops with a failure text when either step
 * cannot be done or the family is empty. Otherwise a layout_builder groups spouses into units,
 * orders the units within their rows, shifts the persons sideways towards parents, children and
 * spouses, and computes the final geometry. These steps read and rewrite the same x positions, so
 * order must run before place, and place before result.
 */
#include "drawing/pedigree_layout.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <queue>
#include <utility>

namespace {

// The marriages (pairs of parents, in the order of their first child) and
// who belongs to which.
struct family_graph {
    // The index into this vector is the marriage number that the other members hold, and the
    // output lists its marriages by the same number.
    std::vector<std::pair<int, int>> couples;
    // No entry is empty, since a marriage is created by its first child; later code relies on this
    // when it calls front() or divides by the size.
    std::vector<std::vector<int>> children;     // per marriage, file order
    std::vector<int> parents;                   // per person: its marriage, or -1
    std::vector<int> child_index;               // per person: place in its sibship
    std::vector<std::vector<int>> marriages_of; // per person
};

// Returns false with a text in `failure` at the first person with unusable parents; the graph is
// then only partly filled and must not be used.
bool build_graph(const drawn_family& f, family_graph& g, std::string& failure)
{
    const int n = static_cast<int>(f.persons.size());
    g.parents.assign(f.persons.size(), -1);
    g.child_index.assign(f.persons.size(), 0);
    g.marriages_of.assign(f.persons.size(), {});
    std::map<std::pair<int, int>, int> found;
    for (int i = 0; i < n; ++i) {
        const drawn_person& p = f.persons[static_cast<std::size_t>(i)];
        // Two negative indices mark a founder, who keeps the parents value -1. A single negative
        // index is refused by the next test, so a child has both parents or neither.
        if (p.father < 0 && p.mother < 0)
            continue;
        if (p.father < 0 || p.mother < 0 || p.father >= n || p.mother >= n || p.father == p.mother ||
            p.father == i || p.mother == i) {
            failure = p.label + " has parents that are not two other persons of the family";
            return false;
        }
        // The next free marriage number is offered for the pair, and try_emplace keeps the earlier
        // number if the pair is known. A couple's second child thus joins the first one's sibship
        // instead of opening another marriage.
        auto [it, added] = found.try_emplace({p.father, p.mother}, static_cast<int>(g.couples.size()));
        if (added) {
            g.couples.emplace_back(p.father, p.mother);
            g.children.emplace_back();
            g.marriages_of[static_cast<std::size_t>(p.father)].push_back(it->second);
            g.marriages_of[static_cast<std::size_t>(p.mother)].push_back(it->second);
        }
        std::vector<int>& sibs = g.children[static_cast<std::size_t>(it->second)];
        g.parents[static_cast<std::size_t>(i)] = it->second;
        // The size before the push is the child's place: 0 for the first child, 1 for the second.
        g.child_index[static_cast<std::size_t>(i)] = static_cast<int>(sibs.size());
        sibs.push_back(i);
    }
    return true;
}

// `person` must belong to the marriage; anyone else would get the first of the couple back.
int spouse_in(const family_graph& g, int marriage, int person)
{
    const auto& [a, b] = g.couples[static_cast<std::size_t>(marriage)];
    return a == person ? b : a;
}

// Children one row below the lower parent at least; false when that never
// settles, which only a person among its own ancestors causes.
bool push_below_parents(const family_graph& g, std::vector<int>& gen, int& culprit)
{
    const std::size_t n = gen.size();
    // Without a cycle, each pass settles at least one more generation, so n passes are enough for
    // n persons, however the file orders them. Still seeing changes after n + 2 passes therefore
    // proves a cycle.
    for (std::size_t pass = 0; pass <= n + 1; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            const int m = g.parents[i];
            if (m < 0)
                continue;
            const auto& [a, b] = g.couples[static_cast<std::size_t>(m)];
            // With parents in rows 0 and 2 the child needs row 3 or lower. Rows are raised and
            // never reduced, so a start from rows that are already partly settled also works.
            const int want = std::max(gen[static_cast<std::size_t>(a)], gen[static_cast<std::size_t>(b)]) + 1;
            if (gen[i] < want) {
                gen[i] = want;
                changed = true;
                culprit = static_cast<int>(i);
            }
        }
        if (!changed)
            return true;
    }
    return false;
}

// Spouses in one row as well. A person married to its own descendant makes
// that impossible; the rows grow past the number of persons then, and the
// caller settles for rows that only founders share with their spouses.
bool spouses_level(const family_graph& g, std::vector<int>& gen)
{
    // Alternates two rules until neither changes anything: children below parents, then spouses
    // level. Levelling a couple can put a parent beside its own child, which is why the first rule
    // runs again in every round.
    const int n = static_cast<int>(gen.size());
    int ignored = 0;
    for (bool changed = true; changed;) {
        if (!push_below_parents(g, gen, ignored))
            return false;
        changed = false;
        for (const auto& [a, b] : g.couples) {
            int& ga = gen[static_cast<std::size_t>(a)];
            int& gb = gen[static_cast<std::size_t>(b)];
            if (ga != gb) {
                ga = gb = std::max(ga, gb);
                changed = true;
                // Rows only grow here, so a bound has to end a conflict. If X marries its own
                // child, the child must be both below X and level with X, and every round pushes
                // the two one row further until n is passed. On this return gen holds useless
                // values that the caller replaces.
                if (ga > n)
                    return false;
            }
        }
    }
    return true;
}

bool founder(const family_graph& g, int p)
{
    return g.parents[static_cast<std::size_t>(p)] < 0;
}

// A founder couple with no other marriage sits just above its highest child,
// not in the top row, when a child had to go lower.
void lower_founder_couples(const family_graph& g, std::vector<int>& gen)
{
    // The persons moved here have no parents, so they are nobody's child in the graph. Moving them
    // cannot change the highest child of another couple, and the order of this loop does not
    // matter.
    for (std::size_t m = 0; m < g.couples.size(); ++m) {
        const auto& [a, b] = g.couples[m];
        if (!founder(g, a) || !founder(g, b) || g.marriages_of[static_cast<std::size_t>(a)].size() != 1 ||
            g.marriages_of[static_cast<std::size_t>(b)].size() != 1)
            continue;
        int highest = gen[static_cast<std::size_t>(g.children[m].front())];
        for (int c : g.children[m])
            highest = std::min(highest, gen[static_cast<std::size_t>(c)]);
        int& ga = gen[static_cast<std::size_t>(a)];
        int& gb = gen[static_cast<std::size_t>(b)];
        // A couple in row 0 whose highest child stands in row 3 moves to row 2. The test on ga ==
        // gb leaves out couples that could not be brought level, and the second test allows moves
        // downwards only.
        if (ga == gb && highest - 1 > ga)
            ga = gb = highest - 1;
    }
}

// Fills gen with the row of each person, row 0 at the top. It fails only for a person among its
// own ancestors; spouses that cannot be level lead to a weaker arrangement instead.
bool generations(const family_graph& g, std::vector<int>& gen, std::string& culprit_label, const drawn_family& f)
{
    gen.assign(g.parents.size(), 0);
    int culprit = 0;
    if (!push_below_parents(g, gen, culprit)) {
        culprit_label = f.persons[static_cast<std::size_t>(culprit)].label;
        return false;
    }
    // Kept because spouses_level changes gen even when it gives up.
    std::vector<int> by_parents = gen;
    if (!spouses_level(g, gen)) {
        gen = by_parents;
        // A founder takes the lowest row among its own and those of its spouses. The spouses' rows
        // are read from by_parents, not from gen, so the result does not depend on the order of
        // the couples.
        for (const auto& [a, b] : g.couples) {
            for (auto [p, q] : {std::pair{a, b}, std::pair{b, a}})
                if (founder(g, p))
                    gen[static_cast<std::size_t>(p)] =
                        std::max(gen[static_cast<std::size_t>(p)], by_parents[static_cast<std::size_t>(q)]);
        }
        // A founder that moved down may now be level with its children, so the rows are settled
        // again. The result needs no test, as the first call has already ruled out a cycle.
        push_below_parents(g, gen, culprit);
    }
    lower_founder_couples(g, gen);
    return true;
}

// The persons of one row, in their order, cut into units: spouses in the
// row joined through their marriages, a person of several marriages
// between two of its spouses.
struct row_units {
    std::vector<std::vector<int>> units;
};

// A pair can hold two marriages if the file gives them in swapped parental roles, hence the search
// for duplicates. Spouses in other rows are left out, since a unit lies within one row.
std::vector<int> spouses_in_row(const family_graph& g, const std::vector<int>& gen, int p)
{
    std::vector<int> s;
    for (int m : g.marriages_of[static_cast<std::size_t>(p)]) {
        const int q = spouse_in(g, m, p);
        if (gen[static_cast<std::size_t>(q)] == gen[static_cast<std::size_t>(p)] &&
            std::find(s.begin(), s.end(), q) == s.end())
            s.push_back(q);
    }
    return s;
}

// `taken` is all zero before and after: scratch of the caller's, so that
// the chains of a row cost what their persons do.
std::vector<int> chain_of(const family_graph& g, const std::vector<int>& gen, int first, std::vector<char>& seen,
                          std::vector<char>& taken)
{
    // The vector doubles as the queue of a breadth-first walk: spouses found are appended and
    // visited in turn, until everyone linked by marriages within the row is in it.
    std::vector<int> component{first};
    seen[static_cast<std::size_t>(first)] = 1;
    for (std::size_t k = 0; k < component.size(); ++k)
        for (int q : spouses_in_row(g, gen, component[k]))
            if (!seen[static_cast<std::size_t>(q)]) {
                seen[static_cast<std::size_t>(q)] = 1;
                component.push_back(q);
            }
    // Sorting makes the lowest index win among equal degrees below, so the chain depends on file
    // order and not on how the walk came across the persons.
    std::sort(component.begin(), component.end());
    auto degree = [&](int p) { return spouses_in_row(g, gen, p).size(); };
    // A walk from an end of the chain, each step to the spouse with the
    // fewest spouses; those the walk misses follow it.
    int start = component.front();
    for (int p : component)
        if (degree(p) < degree(start))
            start = p;
    std::vector<int> chain;
    // If person 0 is married to 1, 2 and 3, the start is 1 with one spouse, the walk gives 1, 0, 2
    // and ends there, and 3 is appended: 1, 0, 2, 3. The marriage of 0 and 3 is then not between
    // neighbours and gets a raised line in add_marriages.
    for (int cur = start; cur >= 0;) {
        chain.push_back(cur);
        taken[static_cast<std::size_t>(cur)] = 1;
        int next = -1;
        for (int q : spouses_in_row(g, gen, cur))
            if (!taken[static_cast<std::size_t>(q)] && (next < 0 || degree(q) < degree(next)))
                next = q;
        cur = next;
    }
    for (int p : component)
        if (!taken[static_cast<std::size_t>(p)])
            chain.push_back(p);
    // Resetting just the persons of this component restores the all-zero state without a pass over
    // the whole family.
    for (int p : component)
        taken[static_cast<std::size_t>(p)] = 0;
    return chain;
}

// Keeps references to the family, the measures and the graph, so these must outlive the builder.
// x_ holds the centre of each person and is the working state of every step.
class layout_builder {
public:
    // x_ and width_ are sized from gen_, not from the moved-from parameter, which works because
    // gen_ is declared before them. The body must fill rows_ and width_ before make_units, which
    // reads both.
    layout_builder(const drawn_family& f, const layout_measures& m, const family_graph& g, std::vector<int> gen)
        : family_(f), measures_(m), graph_(g), gen_(std::move(gen)), x_(gen_.size(), 0.0), width_(gen_.size())
    {
        int rows = 0;
        for (int v : gen_)
            rows = std::max(rows, v + 1);
        rows_.resize(static_cast<std::size_t>(rows));
        for (std::size_t i = 0; i < gen_.size(); ++i)
            width_[i] = person_width(family_.persons[i]);
        make_units();
    }

    // A row below the top is sorted mainly by the positions of parents above it, the top row by
    // its children, so each result feeds the other and a few rounds are made. The closing pass
    // brings the lower rows in line with the last order of row 0.
    void order()
    {
        for (int round = 0; round < 3; ++round) {
            for (std::size_t r = 1; r < rows_.size(); ++r)
                order_row(r);
            if (!rows_.empty())
                order_row(0);
        }
        for (std::size_t r = 1; r < rows_.size(); ++r)
            order_row(r);
    }

    // Does not change the order within the rows. Downward passes pull children under parents that
    // have just moved, upward passes pull parents over their children; the final downward pass
    // lets the children's alignment have the last word.
    void place()
    {
        for (int sweep = 0; sweep < 10; ++sweep) {
            for (std::size_t r = 1; r < rows_.size(); ++r)
                place_row(r);
            for (std::size_t r = rows_.size(); r-- > 0;)
                place_row(r);
        }
        for (std::size_t r = 1; r < rows_.size(); ++r)
            place_row(r);
    }

    // The positions so far have an arbitrary origin. They are shifted so that the leftmost edge of
    // a person's width, not its centre, lies on the margin.
    family_layout result()
    {
        family_layout out;
        out.ok = true;
        out.measures = measures_;
        out.generation = gen_;
        double left = 0, right = 0;
        for (std::size_t i = 0; i < x_.size(); ++i) {
            left = i == 0 ? x_[i] - width_[i] / 2 : std::min(left, x_[i] - width_[i] / 2);
            right = i == 0 ? x_[i] + width_[i] / 2 : std::max(right, x_[i] + width_[i] / 2);
        }
        const double shift = measures_.margin - left;
        out.x.resize(x_.size());
        out.y.resize(x_.size());
        const double row_height = row_step();
        for (std::size_t i = 0; i < x_.size(); ++i) {
            out.x[i] = x_[i] + shift;
            // This is the centre of the symbol. With margin 20, title 30, symbol 20 and a row
            // height of 100, row 2 lies at 20 + 30 + 10 + 200 = 260.
            out.y[i] = measures_.margin + measures_.title + measures_.symbol / 2 + gen_[i] * row_height;
        }
        // The drawing is at least wide enough for the family title, which is reckoned at 1.4 times
        // the width of label text, so a family of one person does not cut it off.
        out.width = std::max(right - left + 2 * measures_.margin,
                             text_width("Family " + family_.word, measures_) * 1.4 + 2 * measures_.margin);
        out.height = measures_.margin * 2 + measures_.title +
                     (rows_.empty() ? 0 : static_cast<double>(rows_.size() - 1) * row_height) + measures_.symbol +
                     label_lines() * measures_.line + 8;
        // Marriages come first: the sibships take the x from which they hang out of out.marriages.
        add_marriages(out);
        add_sibships(out);
        return out;
    }

private:
    // The room a person needs in its row: the widest of the symbol and the texts, plus the gap, so
    // that texts of neighbours do not touch.
    double person_width(const drawn_person& p) const
    {
        double w = std::max(measures_.symbol, text_width(p.label, measures_));
        if (p.added)
            w = std::max(w, text_width("added", measures_));
        for (const std::string& note : p.notes)
            w = std::max(w, text_width(note, measures_));
        return w + measures_.gap;
    }

    // One line for the label, one for the "added" mark if present, and one per note. The largest
    // number in the family applies to every row, which keeps the rows evenly spaced.
    std::size_t label_lines() const
    {
        std::size_t most = 1;
        for (const drawn_person& p : family_.persons)
            most = std::max(most, 1 + (p.added ? 1 : 0) + p.notes.size());
        return most;
    }

    // The step leaves room for two sibship drops: a bar hangs one drop above the child's symbol,
    // and so lies one drop below the room for the parents' texts.
    double row_step() const
    {
        return measures_.symbol + static_cast<double>(label_lines()) * measures_.line + 8 +
               2 * measures_.sibship_drop;
    }

    // Goes through the persons in file order, and chain_of marks its members as seen, so everyone
    // lands in exactly one unit. The packing at the end supplies the first positions, which
    // order_row needs for its keys.
    void make_units()
    {
        std::vector<char> seen(gen_.size(), 0), taken(gen_.size(), 0);
        for (std::size_t i = 0; i < gen_.size(); ++i)
            if (!seen[i])
                rows_[static_cast<std::size_t>(gen_[i])].units.push_back(
                    chain_of(graph_, gen_, static_cast<int>(i), seen, taken));
        for (std::size_t r = 0; r < rows_.size(); ++r)
            pack(r);
    }

    bool married(int a, int b) const
    {
        for (int m : graph_.marriages_of[static_cast<std::size_t>(a)])
            if (spouse_in(graph_, m, a) == b)
                return true;
        return false;
    }

    // The least distance between the centres of neighbours a and b. Widths of 40 and 60 give 50
    // for spouses; others get unit_gap on top, even two persons of the same unit who are not
    // married to each other.
    double separation(int a, int b) const
    {
        return (width_[static_cast<std::size_t>(a)] + width_[static_cast<std::size_t>(b)]) / 2 +
               (married(a, b) ? 0.0 : measures_.unit_gap);
    }

    std::vector<int> sequence(std::size_t r) const
    {
        std::vector<int> seq;
        for (const auto& u : rows_[r].units)
            seq.insert(seq.end(), u.begin(), u.end());
        return seq;
    }

    // Sets the row out from x = 0 as tightly as separation allows, discarding earlier positions.
    // It has to follow each change of order.
    void pack(std::size_t r)
    {
        const std::vector<int> seq = sequence(r);
        for (std::size_t k = 0; k < seq.size(); ++k)
            x_[static_cast<std::size_t>(seq[k])] =
                k == 0 ? 0.0 : x_[static_cast<std::size_t>(seq[k - 1])] + separation(seq[k - 1], seq[k]);
    }

    double hang_x(int marriage) const
    {
        const auto& [a, b] = graph_.couples[static_cast<std::size_t>(marriage)];
        return (x_[static_cast<std::size_t>(a)] + x_[static_cast<std::size_t>(b)]) / 2;
    }

    // Where a person wants to stand, by its parents: under their marriage,
    // siblings in file order.
    bool parent_key(int p, double& key) const
    {
        const int m = graph_.parents[static_cast<std::size_t>(p)];
        if (m < 0)
            return false;
        // The small term only breaks the tie between siblings: under a marriage at 120 they get
        // 120, 120.0001 and 120.0002.
        key = hang_x(m) + 1e-4 * graph_.child_index[static_cast<std::size_t>(p)];
        return true;
    }

    // By its children: over the middle of them.
    bool child_key(const std::vector<int>& unit, double& key) const
    {
        // The mean runs over the children of all marriages of the unit. A marriage between two
        // members of the unit is met once from each side, so its children count twice.
        double sum = 0;
        int count = 0;
        for (int p : unit)
            for (int m : graph_.marriages_of[static_cast<std::size_t>(p)])
                for (int c : graph_.children[static_cast<std::size_t>(m)]) {
                    sum += x_[static_cast<std::size_t>(c)];
                    ++count;
                }
        if (count == 0)
            return false;
        key = sum / count;
        return true;
    }

    // Spouses married in go to the outside of the sibship; a single child
    // stands left of its spouse when male.
    void orient(std::vector<int>& unit) const
    {
        // The members with parents in the family, as position in the unit and wanted x. A unit in
        // which nobody has parents, or with a single person, has no reason to be turned.
        std::vector<std::pair<std::size_t, double>> keyed;
        for (std::size_t k = 0; k < unit.size(); ++k) {
            double key = 0;
            if (parent_key(unit[k], key))
                keyed.emplace_back(k, key);
        }
        if (unit.size() < 2 || keyed.empty())
            return;
        bool reverse = false;
        if (keyed.size() >= 2) {
            reverse = keyed.front().second > keyed.back().second;
            // Two of one sibship in the unit decide: they stand in file order.
            for (std::size_t a = 0; a < keyed.size(); ++a)
                for (std::size_t b = a + 1; b < keyed.size(); ++b)
                    if (graph_.parents[static_cast<std::size_t>(unit[keyed[a].first])] ==
                        graph_.parents[static_cast<std::size_t>(unit[keyed[b].first])])
                        reverse = keyed[a].second > keyed[b].second;
        } else {
            const std::size_t k = keyed.front().first;
            // Turning the chain would leave a person between two spouses with a spouse on either
            // side, so nothing is gained.
            if (k != 0 && k != unit.size() - 1)
                return;
            const int p = unit[k];
            const int m = graph_.parents[static_cast<std::size_t>(p)];
            const auto siblings = static_cast<int>(graph_.children[static_cast<std::size_t>(m)].size());
            const int i = graph_.child_index[static_cast<std::size_t>(p)];
            bool keyed_left;
            // Of three siblings, the first (0 < 2) stands right of its spouse and the last (4 > 2)
            // stands left of its own, so both spouses end up outside. The middle one (2 = 2), like
            // an only child, is decided by sex, and anything but 'F' goes left.
            if (2 * i < siblings - 1)
                keyed_left = false;
            else if (2 * i > siblings - 1)
                keyed_left = true;
            else
                keyed_left = family_.persons[static_cast<std::size_t>(p)].sex != 'F';
            // Turn the unit if the person is at the other end from the one wanted. The unit has at
            // least two members here, so k is 0 at the left end only.
            reverse = keyed_left != (k == 0);
        }
        if (reverse)
            std::reverse(unit.begin(), unit.end());
    }

    // The sort key of a unit: the mean place wanted by its members' parents, else the middle of
    // its children, else where its first member stands now. Parents come first because rows are
    // mostly sorted from the top down.
    double unit_key(const std::vector<int>& unit) const
    {
        double sum = 0, key = 0;
        int count = 0;
        for (int p : unit)
            if (parent_key(p, key)) {
                sum += key;
                ++count;
            }
        if (count > 0)
            return sum / count;
        if (child_key(unit, key))
            return key;
        return x_[static_cast<std::size_t>(unit.front())];
    }

    // Unit `a` must come before unit `b` wherever a sibling in `a` is
    // older than one in `b`: each sibship stands in file order.
    std::vector<std::vector<std::size_t>> sibling_order(const std::vector<std::vector<int>>& units) const
    {
        std::vector<std::pair<int, std::size_t>> unit_of; // person, unit
        std::vector<std::vector<std::size_t>> after(units.size());
        std::map<int, std::vector<std::pair<int, std::size_t>>> by_sibship;
        for (std::size_t u = 0; u < units.size(); ++u)
            for (int p : units[u])
                if (const int m = graph_.parents[static_cast<std::size_t>(p)]; m >= 0)
                    by_sibship[m].emplace_back(graph_.child_index[static_cast<std::size_t>(p)], u);
        for (auto& [m, members] : by_sibship) {
            std::sort(members.begin(), members.end());
            // Linking consecutive siblings is enough, as the order carries over from link to link.
            // Siblings in units 4, 4 and 7 give the single link 4 to 7, since a unit cannot come
            // before itself.
            for (std::size_t k = 1; k < members.size(); ++k)
                if (members[k - 1].second != members[k].second)
                    after[members[k - 1].second].push_back(members[k].second);
        }
        return after;
    }

    // The units by their keys, as far as the order of every sibship allows;
    // where sibships cross each other so that no order keeps them all, the
    // unit of the smallest key goes first.
    void order_row(std::size_t r)
    {
        auto& units = rows_[r].units;
        std::vector<double> key(units.size());
        // Turning comes before the key, because a unit without parents or children takes its key
        // from its first member. All keys are read before pack overwrites the positions.
        for (std::size_t u = 0; u < units.size(); ++u) {
            orient(units[u]);
            key[u] = unit_key(units[u]);
        }
        const std::vector<std::vector<std::size_t>> after = sibling_order(units);
        // Counts the links into each unit. Two sibships can link the same two units twice; the
        // count includes both, and both are taken off again below.
        std::vector<int> before(units.size(), 0);
        for (const auto& next : after)
            for (std::size_t v : next)
                ++before[v];
        using entry = std::pair<double, std::size_t>;
        // Smallest key first; equal keys fall back to the unit's present index, so ties keep their
        // order from one round to the next.
        std::priority_queue<entry, std::vector<entry>, std::greater<>> ready;
        for (std::size_t u = 0; u < units.size(); ++u)
            if (before[u] == 0)
                ready.emplace(key[u], u);
        std::vector<char> placed(units.size(), 0);
        std::vector<std::vector<int>> sorted;
        while (sorted.size() < units.size()) {
            // Units remain but each waits for another, so the links form a circle. Forcing one
            // unit in breaks the circle and guarantees that the loop ends.
            if (ready.empty()) {
                std::size_t forced = units.size();
                for (std::size_t u = 0; u < units.size(); ++u)
                    if (!placed[u] && (forced == units.size() || key[u] < key[forced]))
                        forced = u;
                ready.emplace(key[forced], forced);
            }
            const std::size_t u = ready.top().second;
            ready.pop();
            if (placed[u])
                continue;
            placed[u] = 1;
            // A unit forced in earlier can still see its count reach zero here; the test on placed
            // keeps it from being queued again.
            for (std::size_t v : after[u])
                if (--before[v] == 0 && !placed[v])
                    ready.emplace(key[v], v);
            sorted.push_back(std::move(units[u]));
        }
        units = std::move(sorted);
        pack(r);
    }

    // Where the person is drawn to, and how strongly: under its parents'
    // marriage, over the middle of its children, beside its spouses.
    std::pair<double, double> target(int p, const std::vector<int>& seq, std::size_t k) const
    {
        // Collects a weighted mean of wished positions; the total weight tells place_row how
        // firmly the person holds to it.
        double sum = 0, weight = 0;
        const int m = graph_.parents[static_cast<std::size_t>(p)];
        if (m >= 0) {
            sum += hang_x(m);
            weight += 1;
        }
        for (int own : graph_.marriages_of[static_cast<std::size_t>(p)]) {
            const int s = spouse_in(graph_, own, p);
            if (gen_[static_cast<std::size_t>(s)] != gen_[static_cast<std::size_t>(p)])
                continue;
            double mean = 0;
            for (int c : graph_.children[static_cast<std::size_t>(own)])
                mean += x_[static_cast<std::size_t>(c)];
            mean /= static_cast<double>(graph_.children[static_cast<std::size_t>(own)].size());
            // The middle of the couple should lie over the mean of the children, so x = 2 * mean -
            // spouse. With children around 100 and the spouse at 130, the person is drawn to 70.
            sum += 2 * mean - x_[static_cast<std::size_t>(s)];
            weight += 1;
        }
        // For k = 0 the unsigned k - 1 wraps to a huge number, which the range test below drops
        // just as it drops k + 1 past the end.
        for (std::size_t n : {k - 1, k + 1}) {
            if (n >= seq.size())
                continue;
            const int q = seq[n];
            if (!married(p, q))
                continue;
            const double side = n < k ? 1.0 : -1.0;
            sum += 0.5 * (x_[static_cast<std::size_t>(q)] + side * separation(p, q));
            weight += 0.5;
        }
        // Nothing draws this person, so it wishes to stay, with a weight small enough to give way
        // to neighbours. The weight must not be zero, since place_row divides by it.
        if (weight == 0)
            return {x_[static_cast<std::size_t>(p)], 1e-3};
        return {sum / weight, weight};
    }

    // The positions nearest the targets (least squares, weighted) that keep
    // the row's order and spacing: pooled adjacent violators.
    void place_row(std::size_t r)
    {
        // Subtracting the summed separations turns "at least this far apart" into "values do not
        // decrease", which is the form the pooling solves. Two persons 50 apart who both want 100
        // get the values 100 and 50; pooled at equal weight they share 75 and end at 75 and 125.
        const std::vector<int> seq = sequence(r);
        if (seq.empty())
            return;
        std::vector<double> offset(seq.size(), 0.0), value(seq.size()), weight(seq.size());
        // All targets are taken from the old positions before any x_ of this row is written, so
        // the result does not depend on who comes first.
        for (std::size_t k = 0; k < seq.size(); ++k) {
            if (k > 0)
                offset[k] = offset[k - 1] + separation(seq[k - 1], seq[k]);
            auto [t, w] = target(seq[k], seq, k);
            value[k] = t - offset[k];
            weight[k] = w;
        }
        struct block {
            double weight, sum;
            std::size_t count;
        };
        std::vector<block> blocks;
        for (std::size_t k = 0; k < seq.size(); ++k) {
            blocks.push_back({weight[k], weight[k] * value[k], 1});
            // Merging can push the joined mean below the block before it, so the comparison goes
            // on backwards until the means rise again. Each person is merged away at most once,
            // which keeps the work linear in the row.
            while (blocks.size() > 1) {
                block& last = blocks.back();
                block& prev = blocks[blocks.size() - 2];
                if (prev.sum / prev.weight <= last.sum / last.weight)
                    break;
                prev.weight += last.weight;
                prev.sum += last.sum;
                prev.count += last.count;
                blocks.pop_back();
            }
        }
        std::size_t k = 0;
        // Members of a block share one value; adding the offsets back gives them exactly the
        // required separations.
        for (const block& b : blocks)
            for (std::size_t j = 0; j < b.count; ++j, ++k)
                x_[static_cast<std::size_t>(seq[k])] = b.sum / b.weight + offset[k];
    }

    // Each person's place in its row, once the rows are final.
    std::vector<std::ptrdiff_t> places() const
    {
        // Signed, so that the difference of two places can go through std::abs.
        std::vector<std::ptrdiff_t> place(gen_.size(), 0);
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            std::ptrdiff_t k = 0;
            for (int p : sequence(r))
                place[static_cast<std::size_t>(p)] = k++;
        }
        return place;
    }

    void add_marriages(family_layout& out) const
    {
        const double half = measures_.symbol / 2;
        const std::vector<std::ptrdiff_t> place = places();
        // Counts the raised lines already drawn in each row, to give the next one another height.
        std::vector<int> raised_in_row(rows_.size(), 0);
        for (const auto& [father, mother] : graph_.couples) {
            placed_marriage m;
            m.father = father;
            m.mother = mother;
            int a = father, b = mother;
            if (out.x[static_cast<std::size_t>(a)] > out.x[static_cast<std::size_t>(b)])
                std::swap(a, b);
            const double xa = out.x[static_cast<std::size_t>(a)], ya = out.y[static_cast<std::size_t>(a)];
            const double xb = out.x[static_cast<std::size_t>(b)], yb = out.y[static_cast<std::size_t>(b)];
            // Equal rows give bitwise equal y, as both come from the same expression in result, so
            // the exact comparison is enough. Spouses in different rows get a slanting line from
            // centre to centre.
            if (ya != yb) {
                m.points = {xa, ya, xb, yb};
                m.hang_x = (xa + xb) / 2;
                m.hang_y = (ya + yb) / 2;
            } else if (std::abs(place[static_cast<std::size_t>(a)] - place[static_cast<std::size_t>(b)]) == 1) {
                // The points are x, y pairs. Between neighbours the line runs from the edge of one
                // symbol to the edge of the other.
                m.points = {xa + half, ya, xb - half, yb};
                m.hang_x = (xa + xb) / 2;
                m.hang_y = ya;
            } else {
                const int level = raised_in_row[static_cast<std::size_t>(gen_[static_cast<std::size_t>(a)])]++;
                // The line climbs over whoever stands between the spouses, 8, 14, 20 or 26 above
                // the symbols; the fifth raised line of a row starts at 8 again.
                const double top = ya - half - 8 - 6 * (level % 4);
                m.points = {xa, ya - half, xa, top, xb, top, xb, yb - half};
                m.hang_x = (xa + xb) / 2;
                m.hang_y = top;
            }
            out.marriages.push_back(std::move(m));
        }
        mark_consanguinity(out);
    }

    // Spouses share an ancestor (or one is the other's) in the family.
    void mark_consanguinity(family_layout& out) const
    {
        // The ancestors of one spouse, and the spouse itself, are stamped with the marriage number
        // plus one. The number differs for each marriage and is never the initial 0, so the stamps
        // need no clearing in between.
        std::vector<std::size_t> stamp(gen_.size(), 0);
        std::vector<int> stack;
        for (std::size_t m = 0; m < graph_.couples.size(); ++m) {
            const auto& [a, b] = graph_.couples[m];
            const std::size_t mark = m + 1;
            stack = {a};
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                if (stamp[static_cast<std::size_t>(p)] == mark)
                    continue;
                stamp[static_cast<std::size_t>(p)] = mark;
                if (const int up = graph_.parents[static_cast<std::size_t>(p)]; up >= 0) {
                    stack.push_back(graph_.couples[static_cast<std::size_t>(up)].first);
                    stack.push_back(graph_.couples[static_cast<std::size_t>(up)].second);
                }
            }
            std::vector<char> seen(gen_.size(), 0);
            stack = {b};
            bool shared = false;
            while (!stack.empty() && !shared) {
                const int p = stack.back();
                stack.pop_back();
                if (seen[static_cast<std::size_t>(p)])
                    continue;
                seen[static_cast<std::size_t>(p)] = 1;
                // The second walk starts at the other spouse itself, so a marriage between parent
                // and child is found as well. It ends at the first person that carries the stamp.
                shared = stamp[static_cast<std::size_t>(p)] == mark;
                if (const int up = graph_.parents[static_cast<std::size_t>(p)]; up >= 0) {
                    stack.push_back(graph_.couples[static_cast<std::size_t>(up)].first);
                    stack.push_back(graph_.couples[static_cast<std::size_t>(up)].second);
                }
            }
            out.marriages[m].consanguineous = shared;
        }
    }

    void add_sibships(family_layout& out) const
    {
        for (std::size_t m = 0; m < graph_.couples.size(); ++m) {
            placed_sibship s;
            s.marriage = m;
            s.children = graph_.children[m];
            double top = out.y[static_cast<std::size_t>(s.children.front())];
            // The bar starts as a point below the marriage and is stretched to every child, so the
            // line coming down from the parents always meets it, even if all children stand to one
            // side.
            s.bar_from = s.bar_to = out.marriages[m].hang_x;
            for (int c : s.children) {
                // Siblings can stand in different rows; the bar goes above the highest of them.
                top = std::min(top, out.y[static_cast<std::size_t>(c)]);
                s.bar_from = std::min(s.bar_from, out.x[static_cast<std::size_t>(c)]);
                s.bar_to = std::max(s.bar_to, out.x[static_cast<std::size_t>(c)]);
            }
            s.bar_y = top - measures_.symbol / 2 - measures_.sibship_drop;
            out.sibships.push_back(std::move(s));
        }
        stagger_bars(out);
    }

    // Sibship bars of one row that would overlap are drawn at different
    // heights, so that each reads as one sibship.
    void stagger_bars(family_layout& out) const
    {
        // Sorted by height and then by left end, the bars of one row come in a run from left to
        // right, which lets a single pass assign the levels.
        std::vector<std::size_t> order(out.sibships.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const placed_sibship& sa = out.sibships[a];
            const placed_sibship& sb = out.sibships[b];
            return sa.bar_y != sb.bar_y ? sa.bar_y < sb.bar_y : sa.bar_from < sb.bar_from;
        });
        constexpr int levels = 4;
        const double step = 6;
        std::vector<double> level_end;
        double row_y = 0;
        for (std::size_t k : order) {
            placed_sibship& s = out.sibships[k];
            // A new height starts a new row with all levels free. row_y keeps the height before
            // shifting, and the bars still to come have not been shifted, so the comparison holds.
            if (level_end.empty() || s.bar_y != row_y) {
                level_end.assign(levels, -1e300);
                row_y = s.bar_y;
            }
            int level = 0;
            // Takes the lowest level whose last bar ends more than 6 before this one starts. For
            // bars 0 to 100, 50 to 150 and 120 to 200 the levels are 0, 1 and 0. The top level is
            // used when no other is free, so with many bars an overlap can remain there.
            while (level < levels - 1 && level_end[static_cast<std::size_t>(level)] >= s.bar_from - step)
                ++level;
            level_end[static_cast<std::size_t>(level)] =
                std::max(level_end[static_cast<std::size_t>(level)], s.bar_to);
            s.bar_y -= step * level;
        }
    }

    const drawn_family& family_;
    const layout_measures& measures_;
    const family_graph& graph_;
    std::vector<int> gen_;
    std::vector<double> x_;
    std::vector<double> width_;
    std::vector<row_units> rows_;
};

} // namespace

// An estimate without font metrics: 0.62 of the font size per character. "Zoé" is 4 bytes but 3
// characters, so at font size 10 it counts 18.6.
double text_width(const std::string& text, const layout_measures& measures)
{
    // Bytes of a UTF-8 sequence after the first take no room of their own.
    std::size_t glyphs = 0;
    for (unsigned char c : text)
        glyphs += (c & 0xC0) != 0x80 ? 1 : 0;
    return static_cast<double>(glyphs) * measures.font * 0.62;
}

// The entry point. On failure the result carries the measures and a failure text but no positions;
// result() is what sets ok.
family_layout lay_out(const drawn_family& family, const layout_measures& measures)
{
    family_layout out;
    out.measures = measures;
    family_graph graph;
    if (!build_graph(family, graph, out.failure))
        return out;
    std::vector<int> gen;
    std::string culprit;
    if (!generations(graph, gen, culprit, family)) {
        out.failure = culprit + " is among its own ancestors";
        return out;
    }
    // An empty family passes both steps above without complaint, so it is caught here, before a
    // builder is made for it.
    if (family.persons.empty()) {
        out.failure = "the family has no persons";
        return out;
    }
    // gen is moved into the builder and must not be read afterwards. The graph stays local, which
    // is enough because the result holds copies and no references to it.
    layout_builder builder(family, measures, graph, std::move(gen));
    builder.order();
    builder.place();
    return builder.result();
}
