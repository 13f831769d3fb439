/*
 * Checks how marker names are looked up in a locus library and stored in a table. The position of
 * a name in the list is the slot its locus goes to, whatever the order of the library. The result,
 * also kept as the table's locus count, is one past the last slot filled, so it can exceed the
 * number of names found. The fixture takes LOCUSLIB out of the environment for each test and puts
 * it back afterwards, because that variable can choose the library file.
 */
#include "loci/load_loci.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "output_test_support.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/file_handle.h"

namespace {

using output_test::messages;
using output_test::write_file;

// Entries of every type, so each passes through the library reader.
const std::string library_abc =
    "A    C7q31 first\n0.4 1\n0.6 2\n\n"
    "B    CONDENSE C1p36\n0.999\n0.001\n0.0 1.0 1.0\n0.0 0.5 1.0\n\n"
    "C    Q height\n0.5\n0.5\n1.0 2.0 3.0\n0.5 1.2\n\n";

// An entry with two alleles, closed by the blank line. The description lets a test tell which of
// several entries with one name was loaded.
std::string library_naming(const std::string& name, const std::string& description)
{
    return name + " " + description + "\n0.5 1\n0.5 2\n\n";
}

class LoadLoci : public output_test::writer_test {
protected:
    void SetUp() override
    {
        writer_test::SetUp();
        // The text is copied into a string before the variable is removed, since the pointer from
        // getenv need not stay valid after that.
        if (const char* old = std::getenv("LOCUSLIB"))
            saved_locuslib = old;
        ::unsetenv("LOCUSLIB");
    }
    void TearDown() override
    {
        if (saved_locuslib)
            ::setenv("LOCUSLIB", saved_locuslib->c_str(), 1);
        else
            ::unsetenv("LOCUSLIB");
        writer_test::TearDown();
    }
    // Empty if LOCUSLIB was not set, which differs from set to an empty text; TearDown restores
    // either state.
    std::optional<std::string> saved_locuslib;
};

TEST_F(LoadLoci, GivenPathThenLocuslibThenLocusdatInTheCurrentDirectory)
{
    // All three files define L1, so only the description shows which one was read.
    write_file("LOCUSDAT.DAT", library_naming("L1", "default"));
    write_file("env.lib", library_naming("L1", "environment"));
    write_file("given.lib", library_naming("L1", "given"));
    std::vector<std::string> names{"L1"};
    locus_table t;

    EXPECT_EQ(load_loci(t, names, ""), 1);
    EXPECT_EQ(t.loci[0].description, "default");

    ::setenv("LOCUSLIB", (dir / "env.lib").c_str(), 1);
    EXPECT_EQ(load_loci(t, names, ""), 1);
    EXPECT_EQ(t.loci[0].description, "environment");

    // LOCUSLIB still names env.lib here, so this shows that a given path goes before it.
    EXPECT_EQ(load_loci(t, names, "given.lib"), 1);
    EXPECT_EQ(t.loci[0].description, "given");

    ::setenv("LOCUSLIB", "", 1); // set but empty names no file
    EXPECT_EQ(locus_library_path(""), "LOCUSDAT.DAT");
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(LoadLoci, SlotsFollowTheMarkerEntries)
{
    write_file("lib", library_abc);
    locus_table t;
    // The library has the order A, B, C. The slots must follow this list instead.
    std::vector<std::string> names{"C", "A", "B"};
    EXPECT_EQ(load_loci(t, names, "lib"), 3);
    EXPECT_EQ(t.locus_count, 3);
    EXPECT_EQ(t.loci[0].locus_name, "C");
    EXPECT_EQ(t.loci[0].type, quantitative);
    // The library line is 1.0 2.0 3.0; slots one and two are exchanged when it is read.
    EXPECT_EQ(t.loci[0].means, (std::array<double, 3>{1.0, 3.0, 2.0}));
    EXPECT_EQ(t.loci[1].locus_name, "A");
    // Taken from the word C7q31 at the start of the description.
    EXPECT_EQ(t.loci[1].chromosome, 7);
    EXPECT_EQ(t.loci[1].allele_count, 2);
    EXPECT_EQ(t.loci[1].alleles()[1].name, "2");
    EXPECT_EQ(t.loci[2].locus_name, "B");
    EXPECT_EQ(t.loci[2].type, affection);
    EXPECT_EQ(t.loci[2].condense, 1);
    EXPECT_EQ(t.loci[2].class_count, 2);
    // Stored loci hold tables of their own counts.
    EXPECT_EQ(t.loci[2].allele_capacity(), 2);
    EXPECT_EQ(t.loci[2].class_capacity(), 2);
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(LoadLoci, NameNotInTheLibraryKeepsItsSlot)
{
    write_file("lib", library_abc);
    locus_table t;
    // Marks slots 1 and 3, whose names X and Y are not in the library, to show that a failed
    // lookup does not write to them.
    t.loci[1].locus_name = "OLD";
    t.loci[3].locus_name = "KEEP";
    std::vector<std::string> names{"A", "X", "C", "Y", ""};
    // Only A and C are found, but C is in slot 2, so the result is 3. Callers must expect slots
    // below the count that hold no newly loaded locus.
    EXPECT_EQ(load_loci(t, names, "lib"), 3);
    EXPECT_EQ(t.loci[1].locus_name, "OLD");
    EXPECT_EQ(t.loci[3].locus_name, "KEEP");
    EXPECT_EQ(reporter.last_code(), 0);

    std::vector<std::string> none_known{"X", "Y"};
    EXPECT_EQ(load_loci(t, none_known, "lib"), 0);
    // A call that finds nothing returns 0 and leaves the loci of the call before in place.
    EXPECT_EQ(t.loci[0].locus_name, "A");
}

TEST_F(LoadLoci, NamesAreComparedWithCase)
{
    write_file("lib", library_abc);
    locus_table t;
    std::vector<std::string> names{"a"};
    EXPECT_EQ(load_loci(t, names, "lib"), 0);
}

TEST_F(LoadLoci, OnlyTwentyEntriesAreLookedUp)
{
    std::string text;
    std::vector<std::string> names;
    // All 25 names are in the library, so the limit of 20 comes from the lookup and not from
    // missing entries.
    for (int i = 0; i < 25; ++i) {
        names.push_back("M" + std::to_string(i));
        text += library_naming(names.back(), "");
    }
    write_file("lib", text);
    locus_table t;
    EXPECT_EQ(load_loci(t, names, "lib"), 20);
    EXPECT_EQ(t.loci[19].locus_name, "M19");
}

TEST_F(LoadLoci, DuplicateInTheLibraryIsReportedByTheIndex)
{
    write_file("lib", library_naming("A", "") + library_naming("B", "first") + library_naming("B", "second") +
                          library_naming("C", ""));
    locus_table t;
    std::vector<std::string> names{"A", "B", "C"};
    // The index stops at the second B. A and B were entered before it and load; C comes after it
    // and is not found, which gives 2.
    EXPECT_EQ(load_loci(t, names, "lib"), 2);
    EXPECT_EQ(reporter.last_code(), 1);
    EXPECT_EQ(messages(), "hasher error 0\n(Maybe duplicate of B)");
    // The entry that came first keeps the name.
    EXPECT_EQ(t.loci[1].description, "first");
}

TEST_F(LoadLoci, EntryThatFailsToReadEndsTheIndex)
{
    // The code 10 makes B a binary entry, and its second allele has no code, so reading it fails.
    // C is a good entry but lies behind the failure and is never indexed.
    write_file("lib", library_naming("A", "") + "B\n0.5 x 10\n0.5 y\n0.5 z 01\n\n" + library_naming("C", ""));
    locus_table t;
    std::vector<std::string> names{"A", "C"};
    EXPECT_EQ(load_loci(t, names, "lib"), 1);
    EXPECT_EQ(reporter.last_code(), 3);
}

TEST_F(LoadLoci, LibraryThatCannotBeOpenedFindsNothing)
{
    locus_table t;
    std::vector<std::string> names{"A"};
    EXPECT_EQ(load_loci(t, names, "absent.lib"), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(messages(), "Could not open file absent.lib\n");
}

TEST_F(LoadLoci, PedigreeNamesItsSlotsByTheFirstPersonsMarkers)
{
    write_file("lib", library_abc);
    // Marker entries from column 77, 12 columns each; the second person's
    // names do not count.
    std::string fixed(76, ' ');
    // "1       1" is 9 characters and fixed.substr(9) adds 67, so the first marker entry begins
    // after 76 characters, in column 77. "B   21      " fills its 12 columns and A starts the next
    // entry.
    write_file("fam.tvk", "1       1" + fixed.substr(9) + "B   21      A   12\n" + "1       2" + fixed.substr(9) +
                              "C   1.5     X   22\n");
    tarvik_pedigree p(4, "fam");
    file_handle f;
    ASSERT_TRUE(f.open("fam.tvk", "rb"));
    ASSERT_EQ(p.load(f), 2);
    // The first person names B and A. C from the second person is in the library too, but is not
    // loaded.
    EXPECT_EQ(load_loci(p, "lib"), 2);
    EXPECT_EQ(p.loci.locus_count, 2);
    EXPECT_EQ(p.loci.loci[0].locus_name, "B");
    EXPECT_EQ(p.loci.loci[1].locus_name, "A");

    tarvik_pedigree empty(4, "none");
    // A count left from earlier use must drop to 0 when there is no person to take names from.
    empty.loci.locus_count = 5;
    EXPECT_EQ(load_loci(empty, "lib"), 0);
    EXPECT_EQ(empty.loci.locus_count, 0);
    EXPECT_EQ(reporter.last_code(), 0);
}

} // namespace
