/*
 * Checks how one line of fixed columns becomes a tarvik_person. Most tests build a line with
 * fixed(), append marker entries, and pass it through a file handle to input(), which gives 1 for
 * a record and 0 at the end of the file. The last test takes lines straight from memory and holds
 * read() against the static key_of(). Records are often reused on purpose, because what a short
 * line leaves untouched is part of the behaviour tested.
 */
#include "pedigree/tarvik_person.h"

#include <gtest/gtest.h>

#include "pedigree_test_support.h"

namespace {

using pedigree_test::scratch;

class TarvikPerson : public scratch {
protected:
    // Returns a record that outlives its file handle. EXPECT is used because the ASSERT macros of
    // GoogleTest work only in functions that return void.
    tarvik_person read(const std::string& bytes)
    {
        file_handle f;
        open_with(f, bytes);
        tarvik_person p;
        EXPECT_EQ(p.input(f), 1);
        return p;
    }
};

// The 76 columns of the fixed part, then marker entries.
std::string fixed(const std::string& family, const std::string& individual, const std::string& status,
                  const std::string& sex, const std::string& father, const std::string& mother)
{
    // Pads with blanks or cuts to exactly w columns, so a value that is too long cannot shift the
    // columns after it. The widths add up to 8 + 4 + 1 + 48 + 6 + 1 + 4 + 4 = 76.
    auto col = [](std::string s, std::size_t w) {
        s.resize(w, ' ');
        return s;
    };
    return col(family, 8) + col(individual, 4) + col(status, 1) + col("free text", 48) + col("short", 6) +
           col(sex, 1) + col(father, 4) + col(mother, 4);
}

TEST_F(TarvikPerson, BuildsIdentifiersFromTheFamilyWord)
{
    // Identifiers join the first word of the family columns to the first word of a code: "12" and
    // "3" give "123", and father "1" gives "121". The family field itself keeps all its 8 columns,
    // blanks included.
    tarvik_person p = read(fixed("  12    ", " 3  ", "1", "M", "1   ", "   2") + "\n");
    EXPECT_EQ(p.id, "123");
    EXPECT_EQ(p.father_id, "121");
    EXPECT_EQ(p.mother_id, "122");
    EXPECT_EQ(p.family, "  12    ");
    EXPECT_EQ(p.individual, "3");
    EXPECT_EQ(p.proband_status, "1");
    EXPECT_EQ(p.free_text, std::string("free text") + std::string(39, ' '));
    EXPECT_EQ(p.short_text, "short ");
    EXPECT_EQ(p.sex, 'M');
}

TEST_F(TarvikPerson, ReducesCodesToTheirFirstWord)
{
    tarvik_person p = read(fixed("FAM", "A B", "", "F", "1 2", "    ") + "\n");
    EXPECT_EQ(p.id, "FAMA");
    EXPECT_EQ(p.father_id, "FAM1");
    // Blank mother columns leave no mother.
    EXPECT_FALSE(p.mother_id.has_value());
    // An empty status is padded to one blank by fixed(), and that blank is kept as it is.
    EXPECT_EQ(p.proband_status, " ");
}

TEST_F(TarvikPerson, ReadsMarkerEntriesFromColumn77)
{
    struct row {
        std::string markers;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // An entry is 12 columns, 4 of name and 8 of phenotype. The name ends at its first blank, so "
    // AB " gives an empty name, while the phenotype loses only its trailing blanks and "A B     "
    // stays "A B". The last entry may be cut short by the line end.
    const std::vector<row> rows = {
        {"", {}},
        {"AB  A B     ", {{"AB", "A B"}}},
        {" AB 12345678", {{"", "12345678"}}},
        {"D1S1AB      D2S2CC", {{"D1S1", "AB"}, {"D2S2", "CC"}}},
        {"D1S1AB      D2S2CC      ", {{"D1S1", "AB"}, {"D2S2", "CC"}}},
        {"D1", {{"D1", ""}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("[" + r.markers + "]");
        tarvik_person p = read(fixed("1", "1", "0", "M", "", "") + r.markers + "\n");
        for (std::size_t i = 0; i < tarvik_person::max_markers; ++i) {
            std::pair<std::string, std::string> want =
                i < r.entries.size() ? r.entries[i] : std::pair<std::string, std::string>{};
            EXPECT_EQ(p.markers[i].marker_name, want.first) << i;
            EXPECT_EQ(p.markers[i].marker_phenotype, want.second) << i;
        }
    }
}

TEST_F(TarvikPerson, AShortLineFillsOnlyWhatItReaches)
{
    file_handle f;
    // The second line stops at column 9, right after the individual "7", and the third is blank.
    // Both are read into records as lines of their own.
    open_with(f, fixed("5", "9", "2", "M", "1", "2") + "D1S1AB      D2S2CD\n" + "6       7\n\n");
    tarvik_person p;
    ASSERT_EQ(p.input(f), 1);
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.family, "6       ");
    EXPECT_EQ(p.id, "67");
    // Fields the line did not reach keep what they held.
    EXPECT_EQ(p.proband_status, "2");
    EXPECT_EQ(p.sex, 'M');
    // The father code "1" is left from the first record but joined to the new family word "6", so
    // "51" becomes "61".
    EXPECT_EQ(p.father_id, "61");
    // The line ends before column 77: entry 0 is cleared, the rest kept.
    EXPECT_EQ(p.markers[0].marker_name, "");
    EXPECT_EQ(p.markers[1].marker_name, "D2S2");

    tarvik_person blank;
    // A blank line still counts as a record and gives 1; only the read after it meets the end of
    // the file and gives 0.
    ASSERT_EQ(blank.input(f), 1);
    EXPECT_EQ(blank.id, "");
    EXPECT_FALSE(blank.father_id.has_value());
    EXPECT_EQ(blank.sex, ' ');
    EXPECT_EQ(blank.input(f), 0);
}

TEST_F(TarvikPerson, ALongLineStaysOneRecord)
{
    // 25 entries make a line of 76 + 25 * 12 = 376 characters. What goes beyond the entries kept
    // must be consumed with the line, or the next input() would take the rest for a record instead
    // of giving "12".
    std::string line = fixed("1", "1", "0", "M", "", "");
    for (int i = 0; i < 25; ++i) {
        std::string name = "M" + std::to_string(10 + i), phenotype = "P" + std::to_string(i);
        name.resize(4, ' ');
        phenotype.resize(8, ' ');
        line += name + phenotype;
    }
    file_handle f;
    open_with(f, line + "\n" + fixed("1", "2", "0", "F", "", "") + "\n");
    tarvik_person p;
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.markers[19].marker_name, "M29");
    EXPECT_EQ(p.markers[19].marker_phenotype, "P19");
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.id, "12");
}

TEST_F(TarvikPerson, AssignmentCopiesEveryField)
{
    tarvik_person a = read(fixed("3", "4", "5", "F", "1", "2") + "D1S1AB\n");
    a.sequence = 8;
    tarvik_person b;
    b = a;
    EXPECT_EQ(b.id, "34");
    EXPECT_EQ(b.sequence, 8);
    EXPECT_EQ(b.proband_status, "5");
    EXPECT_EQ(b.markers[0].marker_phenotype, "AB");
    EXPECT_EQ(b.mother_id, "32");
}

} // namespace

namespace {

// A file of many families is first read through key_of and then by read:
// the two must agree on every line, or a family's records would be judged
// by one reading and written by the other.
TEST(TarvikKey, AgreesWithReadingTheRecord)
{
    // The full line has 76 + 2 * 12 = 100 characters. The cuts below end inside the family (5),
    // the individual (10) and the marker names (78 and 90), and right after the fixed part (76)
    // and the first entry (88). One more line has a null byte inside its free text.
    const std::string full = fixed("FAM 1   ", " A1 ", "1", "M", "B 2 ", "  C3") + "AFF 2       D1S113      ";
    const std::string lines[] = {
        full + "\n",
        full,
        full.substr(0, 5),
        full.substr(0, 10) + "\n",
        full.substr(0, 76) + "\n",
        full.substr(0, 78) + "\n",
        full.substr(0, 88) + "\n",
        full.substr(0, 90),
        full.substr(0, 40) + std::string(1, '\0') + full.substr(41) + "\n",
        "\n",
        "",
        fixed("", "", "", "", "", "") + "A B 12345678" + "\n",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Each line needs a new record: a short line would keep fields of the line before it,
        // while key_of sees nothing but its own line.
        tarvik_person p;
        ASSERT_EQ(p.read(line), 1);
        const tarvik_key key = tarvik_person::key_of(line);
        EXPECT_EQ(key.family_word, p.family_word());
        EXPECT_EQ(key.individual, p.individual);
        for (std::size_t i = 0; i < tarvik_person::max_markers; ++i)
            EXPECT_EQ(key.marker_names[i], p.markers[i].marker_name) << "entry " << i;
    }
}

} // namespace
