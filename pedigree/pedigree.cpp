/*
 * Links persons into marriages from the parent identifiers they carry. do_pointers goes through
 * the list; parent_of finds a named parent or has add_parent append one, and attach joins child,
 * father and mother through one marriage. The helpers share link_ok_: clearing it ends the loop
 * after the current child. links_present_ is raised before the first link and linked_ only after
 * full success, so unlink_all can also clear up after a linking that stopped halfway.
 */
#include "pedigree/pedigree.h"

#include <new>

#include "support/error_reporter.h"

namespace {

const char* out_of_memory = "Out of memory in pedigree::do_pointers()";

bool names_a_parent(const owned_text& parent_id)
{
    return parent_id && !parent_id->empty();
}

} // namespace

std::unique_ptr<item> pedigree::create_element()
{
    return std::unique_ptr<item>(new (std::nothrow) person);
}

// Uses the virtual create_element, so a derived pedigree gets its own kind of element. The type is
// tested before release, so an element that is not a person is still freed by `e`.
std::unique_ptr<person> pedigree::create_parent(const person&)
{
    std::unique_ptr<item> e = create_element();
    if (dynamic_cast<person*>(e.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<person>(static_cast<person*>(e.release()));
}

// An exact type match allows the cheap static cast; anything else goes through dynamic_cast, which
// gives none for null or for what is not a person.
person* pedigree::person_at(int32_t i) const
{
    item* e = element(i);
    if (e != nullptr && typeid(*e) == element_type())
        return static_cast<person*>(e);
    return dynamic_cast<person*>(e);
}

person* pedigree::at(int32_t i)
{
    person* p = person_at(i);
    if (p != nullptr)
        p->touch();
    return p;
}

void pedigree::unlink_all()
{
    if (!linked_ && !links_present_)
        return;
    linked_ = 0;
    links_present_ = 0;
    // Persons added as parents stay in the list. Unlinking one person may free a marriage that a
    // later child still points at; unlink overwrites that pointer without following it.
    for (int32_t i = 0; i < count(); ++i)
        if (person* p = person_at(i))
            p->unlink();
}

person* pedigree::add_parent(person& child, const std::string& parent_id, char sex)
{
    try {
        std::unique_ptr<person> added = create_parent(child);
        if (added) {
            added->id = parent_id;
            added->origin = 100;
            added->sex = sex;
            person* raw = added.get();
            if (add(std::move(added))) {
                // Entering the one new person keeps finding it as cheap as
                // a rebuilt index would, without rebuilding for each parent.
                index_element(count() - 1);
                return raw;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    reporter.report(report_code::out_of_memory, "%s", out_of_memory);
    link_ok_ = 0;
    return nullptr;
}

person* pedigree::parent_of(person& child, const std::string& parent_id, char sex)
{
    const bool father = sex == 'M';
    int32_t j = find(parent_id);
    if (j >= 0) {
        person* found = person_at(j);
        // A sex of 'X' is a mismatch too. The person is still returned, so this child can be
        // attached before linking stops.
        if (found != nullptr && found->sex != sex) {
            reporter.report(report_code::conflicting_data, "\n%s%s\n", text_or_empty(child.id),
                            father ? " has a non-male father" : " has a male mother");
            link_ok_ = 0;
        }
        if (found != nullptr)
            return found;
    }
    // Informs only: linking goes on with the added parent.
    reporter.note(report_code::missing_item, father ? "Adding %s, father of %s\n" : "Adding %s, mother of %s\n",
                  parent_id.c_str(), text_or_empty(child.id));
    return add_parent(child, parent_id, sex);
}

void pedigree::attach(person& child, person& father, person& mother)
{
    // A second child of the same couple finds the marriage made for the first, so both spouses
    // hold one marriage with two children.
    marriage* m = nullptr;
    for (const auto& held : father.marriages())
        if (held && held->partner_of(father) == &mother) {
            m = held.get();
            break;
        }
    try {
        if (m == nullptr) {
            auto made = std::make_shared<marriage>();
            made->father = &father;
            made->mother = &mother;
            father.take_marriage(made);
            mother.take_marriage(made);
            m = made.get();
        }
        // Listing the child first means that a failed push_back leaves `parents` unset, not
        // pointing at a marriage that does not list the child.
        m->children.push_back(&child);
        child.parents = m;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "%s", out_of_memory);
        link_ok_ = 0;
    }
}

int16_t pedigree::do_pointers()
{
    if (linked_)
        return 1;
    // Relinking after a failure starts from a pedigree without links.
    unlink_all();
    links_present_ = 1;
    link_ok_ = 1;
    // count() is read anew each time because parents are appended during the loop; they are
    // visited as well but name no parents themselves.
    for (int32_t i = 0; i < count() && link_ok_; ++i) {
        person* child = person_at(i);
        if (child == nullptr)
            continue;
        person* father = nullptr;
        person* mother = nullptr;
        // Copies, since adding a parent must not depend on the child's texts.
        if (names_a_parent(child->father_id))
            father = parent_of(*child, std::string(*child->father_id), 'M');
        if (names_a_parent(child->mother_id))
            mother = parent_of(*child, std::string(*child->mother_id), 'F');
        if ((father == nullptr) != (mother == nullptr)) {
            reporter.report(report_code::missing_item, "%s has only one parent", text_or_empty(child->id));
            link_ok_ = 0;
        }
        if (father != nullptr && mother != nullptr)
            attach(*child, *father, *mother);
    }
    invalidate_index();
    if (link_ok_)
        linked_ = 1;
    // Rests on the reporter's last code rather than on link_ok_; linked() tells whether the links
    // are complete.
    return reporter.last_code() == 0 ? 1 : 0;
}
