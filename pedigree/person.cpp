#include "pedigree/person.h"

#include <new>

#include "support/error_reporter.h"

person* marriage::partner_of(const person& holder) const
{
    return holder.sex == 'M' ? mother : father;
}

person::person(const person& other) : item(other)
{
    *this = other;
}

person::~person()
{
    release_marriages();
}

std::optional<std::string_view> person::name() const
{
    if (!id)
        return std::nullopt;
    return std::string_view(*id);
}

void person::release_marriages()
{
    if (sex == 'M')
        for (const auto& m : marriages_)
            if (m)
                --m->ref_count;
    marriages_.clear();
}

void person::take_marriage(std::shared_ptr<marriage> m)
{
    marriages_.push_back(m);
    if (sex == 'M' && m)
        ++m->ref_count;
}

void person::unlink()
{
    parents = nullptr;
    release_marriages();
    link_mark = 0;
}

person& person::operator=(const person& other)
{
    if (this == &other)
        return *this;
    origin = other.origin;
    link_mark = other.link_mark;
    parents = other.parents;
    // The old marriages are given up under the sex they were held with.
    release_marriages();
    sex = other.sex;
    try {
        marriages_.reserve(other.marriages_.size());
        for (const auto& m : other.marriages_)
            take_marriage(m);
        id = other.id;
        mother_id = other.mother_id;
        father_id = other.father_id;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in person::operator=()");
    }
    return *this;
}

namespace {

// One step up; none when `p` has no parents.
person* next_up(const person* p)
{
    const marriage* m = p->parents;
    if (m == nullptr)
        return nullptr;
    if (m->mother != nullptr && m->mother->parents != nullptr)
        return m->mother;
    return m->father != nullptr ? m->father : m->mother;
}

} // namespace

person* person::top_ancestor(person** in_cycle)
{
    // Two walkers at different speeds meet only inside a cycle, so the walk
    // ends on any pedigree, however its parent identifiers are tangled.
    person* slow = this;
    person* fast = this;
    for (;;) {
        for (int step = 0; step < 2; ++step) {
            person* up = next_up(fast);
            if (up == nullptr)
                return fast;
            fast = up;
        }
        slow = next_up(slow);
        if (slow == fast) {
            if (in_cycle != nullptr)
                *in_cycle = slow;
            return nullptr;
        }
    }
}
