// Conversion of linked fixed-column records into LINKAGE persons.

#include <new>

#include "pedigree/ped_person.h"
#include "pedigree/tarvik_person.h"
#include "support/error_reporter.h"
#include "support/numbers.h"

// Copies the id and sex and turns links into numbers: a parent's number is the sequence of the
// person that the record's marriage points to, so linking and numbering must be done before this
// runs. Without a parents marriage, father_number and mother_number keep the values they had.
ped_person& ped_person::from_tarvik(const tarvik_person& record)
{
    try {
        id = record.id;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in ped_person::from_tarvik()");
    }
    parents = record.parents;
    sex = record.sex;
    person_number = record.sequence;
    pedigree_number = decimal_value(record.family);
    if (const marriage* m = record.parents) {
        if (const auto* f = as_tarvik(m->father))
            father_number = f->sequence;
        if (const auto* mo = as_tarvik(m->mother))
            mother_number = mo->sequence;
    }
    return *this;
}

namespace {

// The child after `record` among all children of `parent`, across its
// marriages in order. False when `record` is not among them.
bool next_sibling(const person& parent, const tarvik_person& record, int32_t& sibling)
{
    const auto& marriages = parent.marriages();
    for (std::size_t i = 0; i < marriages.size(); ++i) {
        if (!marriages[i])
            continue;
        const auto& children = marriages[i]->children;
        for (std::size_t j = 0; j < children.size(); ++j) {
            // Matched by address, not by name, so `record` must be the very object linked into the
            // marriage; a copy of it would not be found.
            if (children[j] != &record)
                continue;
            const person* next = nullptr;
            // With children a, b in the first marriage and c in the second, a gives b and b gives
            // c.
            if (j + 1 < children.size())
                next = children[j + 1];
            else if (i + 1 < marriages.size() && marriages[i + 1] && !marriages[i + 1]->children.empty())
                next = marriages[i + 1]->children.front();
            if (const auto* t = as_tarvik(next))
                sibling = t->sequence;
            // True means that the record was found; for the last child `sibling` stays untouched.
            return true;
        }
    }
    return false;
}

} // namespace

ppd_person& ppd_person::from_tarvik(const tarvik_person& record)
{
    // Must come first: it sets the id that the messages below print.
    ped_person::from_tarvik(record);
    proband = decimal_value(record.proband_status);
    const marriage* m = record.parents;
    // A founder, or a child without a father, skips the search, so only a broken link is reported.
    if (m != nullptr && m->father != nullptr && !next_sibling(*m->father, record, next_paternal_sibling)) {
        reporter.report(report_code::missing_item, "Could not match child with father (%s with %s)",
                        text_or_empty(id), text_or_empty(m->father->id));
        return *this;
    }
    if (m != nullptr && m->mother != nullptr && !next_sibling(*m->mother, record, next_maternal_sibling)) {
        reporter.report(report_code::missing_item, "Could not match child with mother (%s with %s)",
                        text_or_empty(id), text_or_empty(m->mother->id));
        return *this;
    }
    // The count is tested first because front() on an empty vector is undefined.
    if (record.marriage_count() != 0 && record.marriages().front() &&
        !record.marriages().front()->children.empty())
        if (const auto* t = as_tarvik(record.marriages().front()->children.front()))
            first_offspring = t->sequence;
    return *this;
}
