/*
 * Gives the pedigree tests short ways to load a fixture and look into the result. load_fixture
 * builds a tarvik_pedigree from a file, and the other helpers turn its persons and marriages into
 * plain strings or pointers that a test can compare.
 */
#pragma once
// Loading the fixed-column fixtures of tests/fixtures/pedigree/.

#include <memory>
#include <string>
#include <vector>

#include "pedigree/tarvik_pedigree.h"
#include "support/file_handle.h"

namespace pedigree_test {

inline std::string fixture(const std::string& name)
{
    return std::string(LINKAGE_TEST_DATA) + "/fixtures/pedigree/" + name;
}

inline std::unique_ptr<tarvik_pedigree> load_fixture(const std::string& name, const std::string& title = "fam")
{
    auto p = std::make_unique<tarvik_pedigree>(4, title);
    file_handle f;
    // A file that does not open leaves the new pedigree unloaded, and the caller still gets a
    // non-null pointer.
    if (f.open(fixture(name), "rb"))
        p->load(f);
    return p;
}

inline std::vector<std::string> ids_of(const pedigree& p)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < p.count(); ++i)
        out.push_back(p.person_at(i)->id.value_or("<none>"));
    return out;
}

inline tarvik_person* named(tarvik_pedigree& p, const std::string& id)
{
    // A negative index means no such person, so callers must expect nullptr.
    int32_t i = p.find(id);
    return i < 0 ? nullptr : p.tarvik_at(i);
}

inline std::vector<std::string> children_ids(const marriage& m)
{
    std::vector<std::string> out;
    for (const person* c : m.children)
        out.push_back(c->id.value_or("<none>"));
    return out;
}

} // namespace pedigree_test
