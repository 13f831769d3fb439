#include "pedigree/family_records.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// A file rewritten in place after it was indexed gives records that match
// neither version: the family is refused, whether the size, the time of
// change, or (with both kept) only the text tells of the change.
TEST_F(FamilyRecords, AFileRewrittenSinceItWasIndexedIsRefused)
{
    const std::string before = "1       A\n2       B\n";
    struct rewrite {
        const char* what;
        std::string text;
        bool keep_time;
    };
    const rewrite cases[] = {
        {"longer", "1       A\n2       B\n3       C\n", false},
        {"same size, new time", "1       X\n2       Y\n", false},
        {"same size and time", "1       X\n2       Y\n", true},
    };
    for (const rewrite& c : cases) {
        const std::string file = write_file("records.txt", before);
        family_records records;
        ASSERT_TRUE(records.open(file)) << messages();
        ASSERT_TRUE(records.load(0)) << messages();
        const std::filesystem::file_time_type time = std::filesystem::last_write_time(file);
        // In place: the same file, truncated and written again.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        if (c.keep_time)
            std::filesystem::last_write_time(file, time);
        messages().clear();
        EXPECT_EQ(records.load(1), nullptr) << c.what;
        EXPECT_EQ(messages(), file +
                                  ": the file changed while it was being read (at family 2); run again when "
                                  "nothing writes to it\n")
            << c.what;
    }
}

} // namespace
