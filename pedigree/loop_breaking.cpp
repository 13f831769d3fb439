// Loop breaking: every person at which a loop is broken (proband status 2
// to 9) gets a parentless copy "XX<id>" at the end of the pedigree. The copy
// takes over the breaker's spouse and children while the breaker keeps its
// parents, so the loop is really cut; rejoining puts everything back.

#include <new>

#include "pedigree/tarvik_pedigree.h"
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
            return reporter.report(report_code::bad_input, "%s is among its own ancestors\n", text_or_empty(in_cycle->id));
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

void tarvik_pedigree::name_copy_as_parent(const tarvik_person& breaker, const tarvik_person& copy)
{
    if (!breaker.id || breaker.id->empty() || !copy.id)
        return;
    for (int32_t i = 0; i < count(); ++i) {
        person* p = person_at(i);
        if (p == nullptr)
            continue;
        // The copy's name is the one the person wrote, with "XX" before it,
        // so that rejoining gives back the very same text.
        for (owned_text* parent_id : {&p->father_id, &p->mother_id})
            if (*parent_id && names_match(**parent_id, *breaker.id))
                parent_id->emplace(copy_prefix + **parent_id);
    }
}

void tarvik_pedigree::name_breaker_as_parent(const tarvik_person& copy, const tarvik_person& breaker)
{
    if (!copy.id || copy.id->empty())
        return;
    for (int32_t i = 0; i < count(); ++i) {
        person* p = person_at(i);
        if (p == nullptr || p == &copy)
            continue;
        for (owned_text* parent_id : {&p->father_id, &p->mother_id}) {
            if (!*parent_id || !names_match(**parent_id, *copy.id))
                continue;
            if (starts_with_prefix(**parent_id))
                parent_id->emplace((*parent_id)->substr(copy_prefix.size()));
            else
                *parent_id = breaker.id;
        }
    }
}

int16_t tarvik_pedigree::break_loops()
{
    if (loops_broken)
        return 1;
    if (proband == nullptr && choose_proband() == 0)
        return 0;
    unlink_all();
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
            name_copy_as_parent(*breaker, *added);
        } catch (const std::bad_alloc&) {
            return reporter.report(report_code::out_of_memory, "%s", out_of_memory);
        }
    }
    loops_broken = 1;
    return 1;
}

int32_t tarvik_pedigree::copy_of(int32_t breaker, int32_t status) const
{
    const tarvik_person* b = tarvik_at(breaker);
    const std::string wanted = copy_prefix + text_or_empty(b->id);
    for (int32_t j = breaker + 1; j < count(); ++j) {
        const tarvik_person* p = tarvik_at(j);
        // Matching the copy's name as well as the loop number keeps two
        // breakers that share a number from taking each other's copies.
        if (p != nullptr && status_value(*p) == status && p->id && names_match(*p->id, wanted))
            return j;
    }
    return -1;
}

int32_t tarvik_pedigree::original_of_split_copy(int32_t copy) const
{
    const tarvik_person* c = tarvik_at(copy);
    if (!c->id || !starts_with_prefix(*c->id))
        return -1;
    std::string_view original = std::string_view(*c->id).substr(copy_prefix.size());
    for (int32_t k = 0; k < copy; ++k) {
        const tarvik_person* p = tarvik_at(k);
        if (p != nullptr && p->proband_status == "1" && p->id && names_match(*p->id, original))
            return k;
    }
    return -1;
}

int16_t tarvik_pedigree::rejoin_loops()
{
    unlink_all();
    if (loops_broken && count() > 0 && tarvik_at(count() - 1) != nullptr &&
        tarvik_at(count() - 1)->proband_status != "0") {
        for (int32_t i = 0; i < count(); ++i) {
            tarvik_person* p = tarvik_at(i);
            if (p == nullptr)
                continue;
            int32_t v = status_value(*p);
            if (v <= 1)
                continue;
            if (int32_t j = copy_of(i, v); j >= 0) {
                name_breaker_as_parent(*tarvik_at(j), *p);
                mark_index_stale();
                remove(j);
                continue;
            }
            // The copy of a split status-9 proband: the proband itself was
            // given status 1 and lies before it.
            if (int32_t k = v == 2 ? original_of_split_copy(i) : -1; k >= 0) {
                tarvik_person* original = tarvik_at(k);
                name_breaker_as_parent(*p, *original);
                original->proband_status = "9";
                mark_index_stale();
                remove(i);
                --i;
                continue;
            }
            reporter.report(report_code::unmatched_loop_breaker, "Tried to rejoin loops but could not match %s", text_or_empty(p->id));
        }
    }
    if (proband != nullptr && !proband_given) {
        proband->proband_status = !proband->proband_status.empty() && proband->proband_status[0] == '9' ? "2" : "0";
        proband = nullptr;
    }
    loops_broken = 0;
    return 1;
}
