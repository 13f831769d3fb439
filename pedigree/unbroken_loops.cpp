#include "pedigree/unbroken_loops.h"

#include <cstdint>
#include <numeric>
#include <queue>
#include <unordered_map>

#include "pedigree/pedigree.h"
#include "pedigree/person.h"
#include "support/error_reporter.h"

namespace {

// Persons are nodes 0 to n-1, marriages the nodes after them. Every link of
// a person to a marriage is an edge; the first edge that joins two nodes
// already connected closes a loop, whose other part is the path between
// them in the forest of the edges before it.
class loop_search {
public:
    explicit loop_search(const pedigree& persons) : persons_(persons) { nodes_ = persons.count(); }

    std::vector<std::string> find()
    {
        for (int32_t i = 0; i < persons_.count(); ++i) {
            const person* p = persons_.person_at(i);
            if (p == nullptr)
                continue;
            if (p->parents != nullptr && closes_loop(i, node_of(p->parents)))
                return loop_through(i, node_of(p->parents));
            for (const std::shared_ptr<marriage>& m : p->marriages())
                if (m && closes_loop(i, node_of(m.get())))
                    return loop_through(i, node_of(m.get()));
        }
        return {};
    }

private:
    int32_t node_of(const marriage* m)
    {
        auto [it, added] = marriage_node_.try_emplace(m, nodes_);
        if (added)
            ++nodes_;
        return it->second;
    }

    int32_t root(int32_t v)
    {
        while (static_cast<std::size_t>(v) < up_.size() && up_[static_cast<std::size_t>(v)] != v)
            v = up_[static_cast<std::size_t>(v)] = up_[static_cast<std::size_t>(up_[static_cast<std::size_t>(v)])];
        return v;
    }

    // Adds the edge; true when its ends were joined already.
    bool closes_loop(int32_t a, int32_t b)
    {
        const std::size_t before = up_.size();
        up_.resize(static_cast<std::size_t>(nodes_));
        std::iota(up_.begin() + static_cast<std::ptrdiff_t>(before), up_.end(), static_cast<int32_t>(before));
        const int32_t ra = root(a), rb = root(b);
        if (ra == rb)
            return true;
        up_[static_cast<std::size_t>(ra)] = rb;
        tree_[a].push_back(b);
        tree_[b].push_back(a);
        return false;
    }

    // The persons on the path from `from` to `to` in the forest.
    std::vector<std::string> loop_through(int32_t from, int32_t to)
    {
        std::unordered_map<int32_t, int32_t> came_from{{from, from}};
        std::queue<int32_t> next;
        next.push(from);
        while (!next.empty() && !came_from.count(to)) {
            const int32_t v = next.front();
            next.pop();
            for (int32_t w : tree_[v])
                if (came_from.try_emplace(w, v).second)
                    next.push(w);
        }
        std::vector<std::string> ids;
        for (int32_t v = to;; v = came_from[v]) {
            if (v < persons_.count())
                ids.emplace_back(text_or_empty(persons_.person_at(v)->id));
            if (v == from)
                break;
        }
        return ids;
    }

    const pedigree& persons_;
    std::unordered_map<const marriage*, int32_t> marriage_node_;
    std::unordered_map<int32_t, std::vector<int32_t>> tree_;
    std::vector<int32_t> up_;
    int32_t nodes_ = 0;
};

} // namespace

std::vector<std::string> unbroken_loop(const pedigree& persons)
{
    return loop_search(persons).find();
}

std::string unbroken_loop_text(const pedigree& persons, std::string_view family, std::string_view how_to_mark)
{
    const std::vector<std::string> loop = unbroken_loop(persons);
    if (loop.empty())
        return {};
    // A loop through a large pedigree is named by its first persons.
    constexpr std::size_t named = 12;
    std::string through;
    for (std::size_t i = 0; i < loop.size() && i < named; ++i)
        through += (i == 0 ? "" : ", ") + loop[i];
    if (loop.size() > named)
        through += ", ... (" + std::to_string(loop.size()) + " persons)";
    return "Family " + std::string(family) + " has a loop that no loop breaker cuts, through " + through +
           ". Mark one person of the loop whose parents and children are on it as its breaker: " +
           std::string(how_to_mark);
}

bool check_loops_broken(const pedigree& persons, std::string_view family, std::string_view how_to_mark)
{
    const std::string text = unbroken_loop_text(persons, family, how_to_mark);
    return text.empty() || reporter.fail(report_code::bad_input, "%s\n", text.c_str());
}
