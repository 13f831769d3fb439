#pragma once
// A pedigree: the persons of one family, found by identifier (ASCII case
// ignored), and linking (`do_pointers`), which turns each person's parent
// identifiers into links: its `parents` marriage, each parent's
// `marriages`, each marriage's `children`.
//
// Linking reports (through the global reporter):
//   "\n%s%s\n" with the id and " has a non-male father" / " has a male mother"
//                                                       code 1, stops linking
//   "Adding %s, father of %s\n" / "Adding %s, mother of %s\n"
//                                            code 2, the parent is added
//   "%s has only one parent"                 code 2, stops linking
//   "Out of memory in pedigree::do_pointers()"   code 8, stops linking
// A parent identifier that is none or empty names no parent.

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "pedigree/person.h"
#include "support/hashed_dcarray.h"

class pedigree : public hashed_dcarray {
public:
    explicit pedigree(int32_t size) : hashed_dcarray(size) {}

    // A new empty person, or none.
    std::unique_ptr<item> create_element() override;

    // Links the persons. 1 when the reporter's last code is 0 afterwards
    // (at once when already linked). Links left by an earlier failed
    // linking are removed first.
    virtual int16_t do_pointers();
    // Removes every link, also those a failed linking left behind.
    void unlink_all();

    // The person at `i` after its `touch`; the index is not validated.
    person* at(int32_t i);
    // The person at `i`, or none when that element is not a person.
    person* person_at(int32_t i) const;

    bool linked() const { return linked_ != 0; }
    bool link_ok() const { return link_ok_ != 0; }
    // True while any link made by linking may be in place.
    bool has_links() const { return links_present_ != 0; }

protected:
    // The type of the persons create_element makes, which person_at then
    // takes without a search of the class hierarchy. A type derived from
    // person.
    virtual const std::type_info& element_type() const { return typeid(person); }
    // The element for a parent that `child` names but no person carries.
    virtual std::unique_ptr<person> create_parent(const person& child);

private:
    person* parent_of(person& child, const std::string& parent_id, char sex);
    person* add_parent(person& child, const std::string& parent_id, char sex);
    void attach(person& child, person& father, person& mother);

    uint8_t link_ok_ = 0;
    uint8_t linked_ = 0;
    uint8_t links_present_ = 0;
};
