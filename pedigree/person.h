#pragma once
// A member of a pedigree and the marriages that linking makes between them.
//
// Ownership of marriages: a marriage lives as long as any person holds it in
// its `marriages` (a shared pointer per slot), so it is freed exactly once
// whatever the sexes of its holders. `ref_count` still counts the male
// holders only, as the rest of the system expects to read it; it no longer
// decides when the marriage is freed, because on bad data (a male mother, a
// female father, a person who is both parents) it would free a marriage
// twice or never. A child's `parents` is a plain, uncounted pointer.

#include <cstdint>
#include <memory>
#include <vector>

#include "pedigree/owned_text.h"
#include "support/item.h"

class person;

class marriage {
public:
    person* father = nullptr;
    person* mother = nullptr;
    // In the order linking met them; no fixed limit.
    std::vector<person*> children;
    // Male holders.
    int16_t ref_count = 0;
    int16_t reserved = 0;

    int32_t child_count() const { return static_cast<int32_t>(children.size()); }
    // The other spouse, seen from `holder` with the given sex.
    person* partner_of(const person& holder) const;
};

class person : public item {
public:
    owned_text id;
    owned_text father_id;
    owned_text mother_id;
    // 'M' male, 'F' female, 'X' not given.
    char sex = 'X';
    // The marriage this person is a child of; set and cleared by linking.
    marriage* parents = nullptr;
    int16_t link_mark = 0;
    // 100 for a parent that linking added; 0 otherwise.
    int16_t origin = 0;

    person() = default;
    person(const person& other);
    person& operator=(const person& other);
    ~person() override;

    std::optional<std::string_view> name() const override;

    virtual void touch() {}
    virtual person* self() { return this; }

    // The marriages this person is a parent in, in the order linking made
    // or found them.
    const std::vector<std::shared_ptr<marriage>>& marriages() const { return marriages_; }
    int32_t marriage_count() const { return static_cast<int32_t>(marriages_.size()); }
    // Takes a marriage into the next slot (a male holder counts). May throw
    // std::bad_alloc; the person is then unchanged.
    void take_marriage(std::shared_ptr<marriage> m);
    // Removes this person's links: parents, marriages and the link mark.
    void unlink();

    // The ancestor reached by climbing through mothers with known parents,
    // otherwise through fathers. None when the climb meets an ancestry cycle;
    // `in_cycle` then receives a person of the cycle.
    person* top_ancestor(person** in_cycle = nullptr);

private:
    void release_marriages();

    std::vector<std::shared_ptr<marriage>> marriages_;
};
