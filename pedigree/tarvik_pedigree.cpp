/*
 * Makes tarvik_person the element type for new records and added parents, and numbers the whole
 * list once the base class has gone through its linking.
 */
#include "pedigree/tarvik_pedigree.h"

#include <algorithm>
#include <new>

#include "support/error_reporter.h"

tarvik_pedigree::tarvik_pedigree(int32_t size, std::string_view name)
    : pedigree(size), pedigree_name(name.substr(0, std::min(name.size(), max_name)))
{
}

std::unique_ptr<item> tarvik_pedigree::create_element()
{
    return std::unique_ptr<item>(new (std::nothrow) tarvik_person);
}

std::unique_ptr<person> tarvik_pedigree::create_parent(const person& child)
{
    std::unique_ptr<tarvik_person> added(new (std::nothrow) tarvik_person);
    if (added)
        if (const auto* record = as_tarvik(&child))
            added->family = record->family;
    return added;
}

tarvik_person* tarvik_pedigree::tarvik_at(int32_t i) const
{
    return as_tarvik(person_at(i));
}

int16_t tarvik_pedigree::do_pointers()
{
    if (linked())
        return 1;
    pedigree::do_pointers();
    // Numbering waits for linking because added parents need numbers too: five records and one
    // added parent run 1 to 6. The list is numbered after a failed linking as well.
    for (int32_t i = 0; i < count(); ++i)
        if (tarvik_person* p = tarvik_at(i))
            p->sequence = i + 1;
    return reporter.last_code() == 0 ? 1 : 0;
}
