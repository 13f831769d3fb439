/*
 * Looks for a person among its own ancestors by climbing from each person to the parents, with one
 * set of marks kept across all starts so that nobody is climbed twice.
 */
#include "pedigree/ancestry_check.h"

#include <unordered_map>
#include <vector>

#include "pedigree/pedigree.h"
#include "support/error_reporter.h"

namespace {

// unseen comes first because a person new to the map gets the zero value.
enum class mark { unseen, on_path, done };

// Depth-first through the parents, without recursion, so a deep pedigree
// cannot exhaust the stack.
struct frame {
    const person* p;
    int next_parent;
};

// `path` is the caller's, so that its room serves every start.
const person* cycle_from(const person* start, std::unordered_map<const person*, mark>& marks,
                         std::vector<frame>& path)
{
    path.assign(1, {start, 0});
    marks[start] = mark::on_path;
    while (!path.empty()) {
        frame& top = path.back();
        const marriage* m = top.p->parents;
        const person* parent = nullptr;
        // next_parent counts on past a missing parent; at 2 both have been tried and the person is
        // done.
        while (parent == nullptr && m != nullptr && top.next_parent < 2)
            parent = top.next_parent++ == 0 ? m->father : m->mother;
        if (parent == nullptr) {
            marks[top.p] = mark::done;
            path.pop_back();
            continue;
        }
        mark& seen = marks[parent];
        // If A's father is B and B's father is A, the climb from A meets A still on the path and
        // returns it.
        if (seen == mark::on_path)
            return parent;
        if (seen == mark::unseen) {
            seen = mark::on_path;
            // The push may move the frames, so top is not used after it.
            path.push_back({parent, 0});
        }
    }
    return nullptr;
}

} // namespace

bool check_ancestry(pedigree& persons)
{
    std::unordered_map<const person*, mark> marks;
    marks.reserve(static_cast<std::size_t>(persons.count()));
    std::vector<frame> path;
    for (int32_t i = 0; i < persons.count(); ++i) {
        const person* p = persons.person_at(i);
        if (p == nullptr || marks[p] != mark::unseen)
            continue;
        if (const person* in_cycle = cycle_from(p, marks, path)) {
            reporter.report(report_code::bad_input, "%s is among its own ancestors\n",
                            text_or_empty(in_cycle->id));
            return false;
        }
    }
    return true;
}
