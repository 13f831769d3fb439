/*
 * Checks that persons handed back to `family_records` leave no trace in the families loaded after
 * them. Two readers open the same file: one gets its pedigrees back after they were linked and
 * split, the other never does. Each person is turned into text by `dump`, and the two readers must
 * agree for every family in both rounds.
 */
#include "pedigree/family_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pedigree_test_support.h"
#include "tarvik_fixture.h"

namespace {

using namespace pedigree_test;

class FamilyRecords : public scratch {};

// Every field a record carries, links and marks included.
std::string dump(const tarvik_person& p)
{
    std::ostringstream out;
    out << p.id.value_or("<none>") << '|' << p.father_id.value_or("<none>") << '|'
        << p.mother_id.value_or("<none>") << '|' << p.sex << '|' << p.sequence << '|' << p.family << '|'
        << p.individual << '|' << p.proband_status << '|' << p.free_text << '|' << p.short_text << '|'
        << p.sex_code << '|' << p.father_code << '|' << p.mother_code << '|' << (p.parents != nullptr) << '|'
        << p.marriage_count() << '|' << p.link_mark << '|' << p.origin;
    for (const marker_entry& m : p.markers)
        out << '|' << m.marker_name << '=' << m.marker_phenotype;
    return out.str();
}

std::vector<std::string> dump(const tarvik_pedigree& p)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < p.count(); ++i)
        out.push_back(dump(*p.tarvik_at(i)));
    return out;
}

// Records given back after linking and loop breaking (copies of breakers
// among them) read the next families, short lines too, as new ones would.
TEST_F(FamilyRecords, RecordsGivenBackReadAsNewOnes)
{
    std::ifstream loop(fixture("loop.txt"), std::ios::binary);
    std::ostringstream text;
    text << loop.rdbuf();
    // The second family has a line that ends after the identifier. Columns missing there must come
    // out at their defaults, not with what a reused record held before.
    text << "7       S1\n"
            "7       S2  1                                                      F\n";
    const std::string file = write_file("records.txt", text.str());
    family_records used, fresh;
    ASSERT_TRUE(used.open(file));
    ASSERT_TRUE(fresh.open(file));
    ASSERT_EQ(used.family_count(), 2u);
    // In the second round even the first family is read after records were given back.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < used.family_count(); ++i) {
            std::unique_ptr<tarvik_pedigree> persons = used.load(i);
            std::unique_ptr<tarvik_pedigree> expected = fresh.load(i);
            ASSERT_TRUE(persons && expected);
            EXPECT_EQ(dump(*persons), dump(*expected)) << "round " << round << ", family " << i;
            // Linking, breaking and linking again fills in links, sequence numbers and copies, so
            // the records go back in a well used state.
            ASSERT_EQ(persons->do_pointers(), 1) << messages();
            ASSERT_EQ(persons->break_loops(), 1) << messages();
            ASSERT_EQ(persons->do_pointers(), 1) << messages();
            // Ownership passes to the reader here, while `expected` is simply destroyed at the end
            // of each turn.
            used.give_back(std::move(persons));
        }
    }
}

} // namespace
