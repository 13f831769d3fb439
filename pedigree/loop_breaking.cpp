// Loop breaking: every person at which a loop is broken (proband status 2
// to 9) gets a parentless copy "XX<id>" at the end of the pedigree. The copy
// takes over the breaker's spouse and children while the breaker keeps its
// parents, so the loop is really cut; rejoining puts everything back.

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pedigree/tarvik_pedigree.h"
#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/numbers.h"

namespace {

const char* out_of_memory = "Out of memory in tarvik_pedigree::break_loops()";
const std::string copy_prefix = "XX";

int32_t status_value(const tarvik_person& p)
{
    return decimal_value(p.proband_status);
}

bool starts_with_prefix(const std::string& text)
{
    return text.size() >= copy_prefix.size() && (text[0] == 'X' || text[0] == 'x') &&
           (text[1] == 'X' || text[1] == 'x');
}

// A name as the pedigree compares names: letter case ignored unless the
// pedigree is case-sensitive.
std::string name_key(const tarvik_pedigree& p, std::string_view name)
{
    return p.case_sensitive() ? std::string(name) : ascii_upper(name);
}

// Every parent identifier of the pedigree, found by the name it holds, so
// that renaming a parent visits only the persons who name it, and breaking
// or rejoining the loops of a pedigree stays linear in its persons.
class parent_names {
public:
    struct slot {
        int32_t owner; // index of the person who names the parent
        owned_text* text;
    };

    explicit parent_names(tarvik_pedigree& p) : pedigree_(p)
    {
        by_name_.reserve(static_cast<std::size_t>(p.count()));
        for (int32_t i = 0; i < p.count(); ++i)
            if (person* q = p.person_at(i))
                for (owned_text* parent_id : {&q->father_id, &q->mother_id})
                    if (*parent_id)
                        put({i, parent_id});
    }

    // The slots that name `name`, no longer indexed.
    std::vector<slot> take(std::string_view name)
    {
        std::vector<slot> taken;
        if (auto it = by_name_.find(name_key(pedigree_, name)); it != by_name_.end()) {
            taken = std::move(it->second);
            by_name_.erase(it);
        }
        return taken;
    }

    // Indexes the slot under the name it now holds.
    void put(const slot& s) { by_name_[name_key(pedigree_, **s.text)].push_back(s); }

private:
    const tarvik_pedigree& pedigree_;
    std::unordered_map<std::string, std::vector<slot>> by_name_;
};

// The persons who name the breaker as a parent name its copy instead: the
// copy's name is the one the person wrote, with "XX" before it, so that
// rejoining gives back the very same text.
void name_copy_as_parent(parent_names& names, const tarvik_person& breaker, const tarvik_person& copy)
{
    if (!breaker.id || breaker.id->empty() || !copy.id)
        return;
    for (const parent_names::slot& s : names.take(*breaker.id)) {
        s.text->emplace(copy_prefix + **s.text);
        names.put(s);
    }
}

// The persons (but the copy and those already removed) who name the copy as
// a parent name its breaker again.
void name_breaker_as_parent(parent_names& names, const tarvik_person& copy, int32_t copy_index,
                            const tarvik_person& breaker, const std::vector<bool>& removed)
{
    if (!copy.id || copy.id->empty())
        return;
    for (const parent_names::slot& s : names.take(*copy.id)) {
        if (removed[static_cast<std::size_t>(s.owner)])
            continue;
        if (s.owner != copy_index) {
            if (starts_with_prefix(**s.text))
                s.text->emplace((*s.text)->substr(copy_prefix.size()));
            else
                *s.text = breaker.id;
        }
        names.put(s);
    }
}

// Persons in index order under a key; a cursor per key moves past those that
// can never be found again, so that all the searches of one rejoining take
// linear time together.
class ordered_persons {
public:
    explicit ordered_persons(int32_t persons) { lists_.reserve(static_cast<std::size_t>(persons)); }

    void add(std::string key, int32_t i) { lists_[std::move(key)].indexes.push_back(i); }

    // The first index under `key` that `gone` does not drop, or -1. Those
    // dropped stay dropped, so `gone` may hold only for persons that no
    // later search can find.
    template <class Gone> int32_t first(const std::string& key, Gone gone)
    {
        auto it = lists_.find(key);
        if (it == lists_.end())
            return -1;
        list& l = it->second;
        while (l.next < l.indexes.size() && gone(l.indexes[l.next]))
            ++l.next;
        return l.next < l.indexes.size() ? l.indexes[l.next] : -1;
    }

private:
    struct list {
        std::vector<int32_t> indexes;
        std::size_t next = 0;
    };
    std::unordered_map<std::string, list> lists_;
};

// The search key of a copy: its loop number, then its name.
std::string copy_key(const tarvik_pedigree& p, int32_t status, std::string_view name)
{
    return std::to_string(status) + '\0' + name_key(p, name);
}

} // namespace

int16_t tarvik_pedigree::choose_proband()
{
    for (int32_t i = 0; i < count(); ++i) {
        tarvik_person* p = tarvik_at(i);
        if (p != nullptr && (p->proband_status == "1" || p->proband_status == "9")) {
            proband = p;
            proband_given = 1;
            return 1;
        }
    }
    if (!linked() && do_pointers() == 0)
        return 0;
    proband_given = 0;
    for (int32_t i = 0; i < count(); ++i) {
        tarvik_person* start = tarvik_at(i);
        if (start == nullptr || start->parents == nullptr || start->parents->father == nullptr ||
            start->marriage_count() != 0)
            continue;
        person* in_cycle = nullptr;
        person* top = start->top_ancestor(&in_cycle);
        if (top == nullptr)
            return reporter.report(report_code::bad_input, "%s is among its own ancestors\n",
                                   text_or_empty(in_cycle->id));
        proband = as_tarvik(top);
        if (proband == nullptr)
            return 1;
        switch (status_value(*proband)) {
        case 2:
            proband->proband_status = "9";
            break;
        case 0:
            proband->proband_status = "1";
            break;
        default:
            proband = nullptr;
            return reporter.report(report_code::bad_input, "Automatically selected proband is in a loop");
        }
        return 1;
    }
    return 1;
}

int16_t tarvik_pedigree::break_loops()
{
    if (loops_broken)
        return 1;
    if (proband == nullptr && choose_proband() == 0)
        return 0;
    unlink_all();
    std::optional<parent_names> names;
    try {
        names.emplace(*this);
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, "%s", out_of_memory);
    }
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
        tarvik_person* breaker = tarvik_at(i);
        if (breaker == nullptr || status_value(*breaker) <= 1)
            continue;
        if (reporter.last_code() != 0)
            return 0;
        std::unique_ptr<tarvik_person> copy(new (std::nothrow) tarvik_person);
        if (!copy)
            return reporter.report(report_code::out_of_memory, "%s", out_of_memory);
        *copy = *breaker;
        if (status_value(*breaker) == 9) {
            breaker->proband_status = "1";
            copy->proband_status = "2";
        }
        copy->father_id.reset();
        copy->mother_id.reset();
        try {
            copy->id = copy_prefix + text_or_empty(breaker->id);
        } catch (const std::bad_alloc&) {
            copy->id.reset();
            reporter.report(report_code::out_of_memory, "%s", out_of_memory);
        }
        tarvik_person* added = copy.get();
        mark_index_stale();
        if (!add(std::move(copy)) || reporter.last_code() != 0)
            return 0;
        try {
            name_copy_as_parent(*names, *breaker, *added);
        } catch (const std::bad_alloc&) {
            return reporter.report(report_code::out_of_memory, "%s", out_of_memory);
        }
    }
    loops_broken = 1;
    return 1;
}

// Each breaker, in list order, takes the first later person of its loop
// number named as its copy; a split status-9 proband's copy takes the first
// earlier person of status 1 with its name. Removed persons stay in place,
// marked, until the end, so that the indexes keep their meaning, and are
// then dropped in one pass.
void tarvik_pedigree::rejoin_pairs()
{
    const int32_t n = count();
    std::vector<bool> removed(static_cast<std::size_t>(n), false);
    try {
        parent_names names(*this);
        ordered_persons copies(n);   // by loop number and name
        ordered_persons probands(0); // status 1, by name
        for (int32_t i = 0; i < n; ++i) {
            const tarvik_person* p = tarvik_at(i);
            if (p == nullptr || !p->id)
                continue;
            copies.add(copy_key(*this, status_value(*p), *p->id), i);
            if (p->proband_status == "1")
                probands.add(name_key(*this, *p->id), i);
        }
        for (int32_t i = 0; i < n; ++i) {
            tarvik_person* p = tarvik_at(i);
            if (p == nullptr || removed[static_cast<std::size_t>(i)])
                continue;
            int32_t v = status_value(*p);
            if (v <= 1)
                continue;
            // Matching the copy's name as well as the loop number keeps two
            // breakers that share a number from taking each other's copies.
            // A person at or before i is never a copy of a later breaker.
            int32_t j = copies.first(copy_key(*this, v, copy_prefix + text_or_empty(p->id)),
                                     [&](int32_t k) { return k <= i || removed[static_cast<std::size_t>(k)]; });
            if (j >= 0) {
                name_breaker_as_parent(names, *tarvik_at(j), j, *p, removed);
                removed[static_cast<std::size_t>(j)] = true;
                continue;
            }
            // The copy of a split status-9 proband: the proband itself was
            // given status 1 and lies before it. Those given status 9 again
            // are found no more.
            if (v == 2 && p->id && starts_with_prefix(*p->id)) {
                int32_t k = probands.first(name_key(*this, std::string_view(*p->id).substr(copy_prefix.size())),
                                           [&](int32_t m) { return tarvik_at(m)->proband_status != "1"; });
                if (k >= 0 && k < i) {
                    tarvik_person* original = tarvik_at(k);
                    name_breaker_as_parent(names, *p, i, *original, removed);
                    original->proband_status = "9";
                    removed[static_cast<std::size_t>(i)] = true;
                    continue;
                }
            }
            reporter.report(report_code::unmatched_loop_breaker, "Tried to rejoin loops but could not match %s",
                            text_or_empty(p->id));
        }
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in tarvik_pedigree::rejoin_loops()");
    }
    mark_index_stale();
    remove_marked(removed);
}

int16_t tarvik_pedigree::rejoin_loops()
{
    unlink_all();
    if (loops_broken && count() > 0 && tarvik_at(count() - 1) != nullptr &&
        tarvik_at(count() - 1)->proband_status != "0")
        rejoin_pairs();
    if (proband != nullptr && !proband_given) {
        proband->proband_status =
            !proband->proband_status.empty() && proband->proband_status[0] == '9' ? "2" : "0";
        proband = nullptr;
    }
    loops_broken = 0;
    return 1;
}
