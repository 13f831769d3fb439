/*
 * Turns short records into a fixed-column pedigree file, loads it together with a small locus
 * library and checks what write_linkage_pedigree makes of them. A test calls load, then write, and
 * then compares out.ped, the reporter's messages and, for loci marked CONDENSE, the file
 * CONDENSE.KEY. Condensing also changes the phenotypes held in the pedigree, so a second write on
 * the same object sees recoded data while a new load starts afresh.
 */
#include "loci/pedigree_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loci/load_loci.h"
#include "output_test_support.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/file_handle.h"

namespace {

using output_test::messages;
using output_test::read_file;
using output_test::write_file;

// The order matches the markers in line_of, so CON is markers[4] in the tests. ABO has factor
// codes, and CON is the one locus that gets condensed.
const std::string library =
    "AFF  C1p36 two liability classes\n0.99\n0.01\n0 1 1\n0 0.5 1\n\n"
    "QT   Q height\n0.5\n0.5\n1 2 3\n1\n\n"
    "ABO  C9q34\n0.3 A 10\n0.1 B 01\n0.6 O 00\n\n"
    "D1S1 C1p35\n0.3 1\n0.3 2\n0.4 3\n\n"
    "CON  CONDENSE C2\n0.5 1\n0.5 2\n\n";

struct record {
    std::string family, individual, proband, sex, father, mother;
    std::vector<std::string> phenotypes; // for AFF, QT, ABO, D1S1, CON
};

// One fixed-column line: the fixed part in its columns, then the marker
// entries of 12 columns from column 77.
std::string line_of(const record& r)
{
    // The text must not be longer than its column: the subtraction is unsigned and would wrap to a
    // huge length.
    auto field = [](const std::string& text, std::size_t width) {
        return text + std::string(width - text.size(), ' ');
    };
    static const char* const markers[] = {"AFF", "QT", "ABO", "D1S1", "CON"};
    // The widths add up to 8 + 4 + 1 + 54 + 1 + 4 + 4 = 76, which puts the sex in column 68 and
    // the first marker entry in column 77.
    std::string s = field(r.family, 8) + field(r.individual, 4) + field(r.proband, 1) + std::string(54, ' ') +
                    field(r.sex, 1) + field(r.father, 4) + field(r.mother, 4);
    for (std::size_t i = 0; i < r.phenotypes.size(); ++i)
        s += field(markers[i], 4) + field(r.phenotypes[i], 8);
    return s + "\n";
}

class PedigreeWriter : public output_test::writer_test {
protected:
    void SetUp() override
    {
        // The base class has to run first, as it creates the scratch folder and makes it current;
        // loci.lib is written there.
        writer_test::SetUp();
        write_file("loci.lib", library);
    }

    // The name given here is the one that appears in the headers of CONDENSE.KEY.
    std::unique_ptr<tarvik_pedigree> load(const std::vector<record>& records, const char* name = "fam")
    {
        std::string text;
        for (const record& r : records)
            text += line_of(r);
        write_file("fam.tvk", text);
        auto p = std::make_unique<tarvik_pedigree>(4, name);
        file_handle f;
        EXPECT_TRUE(f.open("fam.tvk", "rb"));
        p->load(f);
        EXPECT_EQ(load_loci(*p, "loci.lib"), 5);
        return p;
    }

    // Opening with "wb" empties out.ped on each call, so an empty file afterwards means that the
    // writer put out nothing. With number -1 the lines carry the family number of the records.
    int16_t write(tarvik_pedigree& p, std::vector<std::string> names, bool ppd, bool key = true,
                  int32_t number = -1)
    {
        file_handle out;
        EXPECT_TRUE(out.open("out.ped", "wb"));
        return write_linkage_pedigree(p, number, out, names, ppd, key);
    }

    const std::vector<record> trio = {
        {"1", "1", "1", "M", "", "", {"21", "12.5", "AB", "1/2", ""}},
        {"1", "2", "", "F", "", "", {"", "", "O", "3", ""}},
        {"1", "3", "", "M", "1", "2", {"1", "0.5", "", "", ""}},
    };
};

TEST_F(PedigreeWriter, PedLinesCodeEveryKindOfPhenotype)
{
    auto p = load(trio);
    // The phenotypes cover the main cases. "21" is status 2 in class 1, and an empty affection
    // entry becomes 0 1. AB joins the codes 10 and 01 to 1 1, while O gives 0 0. The single allele
    // "3" is written as 3 3.
    EXPECT_EQ(write(*p, {"AFF", "QT", "ABO", "D1S1"}, false), 1) << messages();
    EXPECT_EQ(read_file("out.ped"),
              " 1    1   0   0  1  2 1  12.5  1 1  1 2   <<- 11\r\n"
              " 1    2   0   0  2  0 1  0.0  0 0  3 3   <<- 12\r\n"
              " 1    3   1   2  1  1   0.5  0 0  0 0   <<- 13\r\n");
    EXPECT_EQ(reporter.last_code(), 0);
    // The key was allowed, but no condensed locus was named, so no key file is made.
    EXPECT_FALSE(std::filesystem::exists("CONDENSE.KEY"));
}

TEST_F(PedigreeWriter, PpdLinesCarryThePointersAndTheGivenPedigreeNumber)
{
    auto p = load(trio);
    // Person 1 gets 3 as first child and no next siblings, then sex 1 and proband 1. The loci
    // follow the order of the names, D1S1 before AFF. The number 7 replaces only the first field;
    // the trailer keeps the family's own 1.
    EXPECT_EQ(write(*p, {"D1S1", "AFF"}, true, true, 7), 1) << messages();
    EXPECT_EQ(read_file("out.ped"),
              " 7    1   0   0   3   0   0  1  1  1 2  2 1   <<- 11\r\n"
              " 7    2   0   0   3   0   0  2  0  3 3  0 1   <<- 12\r\n"
              " 7    3   1   2   0   0   0  1  0  0 0  1    <<- 13\r\n");
}

TEST_F(PedigreeWriter, NoLociGiveTheNumberFieldsAndTheTrailer)
{
    auto p = load(trio);
    EXPECT_EQ(write(*p, {}, false), 1);
    // 28 characters cover the first line up to its line end: without loci the trailer follows the
    // sex directly.
    EXPECT_EQ(read_file("out.ped").substr(0, 28), " 1    1   0   0  1    <<- 11");
}

TEST_F(PedigreeWriter, UnknownNamesAreAllReportedBeforeAnythingChanges)
{
    auto p = load(trio);
    // CON is valid and comes first, so this also shows that no key is opened before all names are
    // checked.
    EXPECT_EQ(write(*p, {"CON", "XX", "aff", ""}, false), 0);
    EXPECT_EQ(reporter.last_code(), 1);
    EXPECT_EQ(messages(), "Unkown locus XXUnkown locus affUnkown locus ");
    EXPECT_EQ(read_file("out.ped"), "");
    EXPECT_FALSE(std::filesystem::exists("CONDENSE.KEY"));
    EXPECT_EQ(p->tarvik_at(0)->markers[4].marker_phenotype, "");
}

TEST_F(PedigreeWriter, EarlierReportStopsTheWriter)
{
    auto p = load(trio);
    // Reported after loading, so that it is the writer that meets it.
    reporter.report(report_code::bad_locus_entry, "earlier");
    EXPECT_EQ(write(*p, {"AFF"}, false), 0);
    EXPECT_EQ(read_file("out.ped"), "");
}

// The recoding example of the condensing step: A and B share code 1, C and
// D code 2.
const std::vector<record> condensing_family = {
    {"2", "1", "1", "M", "", "", {"2", "", "", "", "AB"}},
    {"2", "2", "", "F", "", "", {"1", "", "", "", "CD"}},
    {"2", "3", "", "F", "1", "2", {"2", "", "", "", "AC"}},
    {"2", "4", "", "M", "1", "2", {"1", "", "", "", "BD"}},
};

TEST_F(PedigreeWriter, CondensedLocusIsRecodedAndKeyed)
{
    // Earlier content must survive, because the key is appended to.
    write_file("CONDENSE.KEY", "earlier\n");
    auto p = load(condensing_family, "famA");
    EXPECT_EQ(write(*p, {"AFF", "CON"}, false), 1) << messages();
    // The new codes are added behind the old label, which is padded to six columns. A and B both
    // map to 1, so AB becomes 11; AC becomes 12.
    EXPECT_EQ(p->tarvik_at(0)->markers[4].marker_phenotype, "AB    11");
    EXPECT_EQ(read_file("out.ped"),
              " 2    1   0   0  1  2   1 1   <<- 21\r\n"
              " 2    2   0   0  2  1   2 2   <<- 22\r\n"
              " 2    3   1   2  2  2   1 2   <<- 23\r\n"
              " 2    4   1   2  1  1   1 2   <<- 24\r\n");
    EXPECT_EQ(read_file("CONDENSE.KEY"), "earlier\nCON, ped famA\nA -> 1\nB -> 1\nC -> 2\nD -> 2\n\n");

    // A pedigree recoded before adds nothing to the key, and a name given
    // twice is condensed once.
    EXPECT_EQ(write(*p, {"CON", "CON"}, false), 1);
    EXPECT_EQ(read_file("CONDENSE.KEY"), "earlier\nCON, ped famA\nA -> 1\nB -> 1\nC -> 2\nD -> 2\n\n");

    // A new load brings back the original labels, so this pedigree is recoded and gets an entry of
    // its own under famB.
    auto second = load(condensing_family, "famB");
    EXPECT_EQ(write(*second, {"CON"}, false), 1);
    EXPECT_EQ(read_file("CONDENSE.KEY"),
              "earlier\nCON, ped famA\nA -> 1\nB -> 1\nC -> 2\nD -> 2\n\n"
              "CON, ped famB\nA -> 1\nB -> 1\nC -> 2\nD -> 2\n\n");
}

TEST_F(PedigreeWriter, WithoutTheKeyCondensingStillRuns)
{
    auto p = load(condensing_family);
    EXPECT_EQ(write(*p, {"CON"}, false, false), 1);
    EXPECT_EQ(p->tarvik_at(3)->markers[4].marker_phenotype, "BD    12");
    EXPECT_FALSE(std::filesystem::exists("CONDENSE.KEY"));
}

TEST_F(PedigreeWriter, KeyThatCannotBeOpenedStopsBeforeRecoding)
{
    // A folder of that name makes opening the key fail. Since the key is opened before recoding,
    // the phenotype is still plain AB afterwards.
    std::filesystem::create_directory("CONDENSE.KEY");
    auto p = load(condensing_family);
    EXPECT_EQ(write(*p, {"CON"}, false), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(messages(), "Could not open file CONDENSE.KEY\n");
    EXPECT_EQ(p->tarvik_at(0)->markers[4].marker_phenotype, "AB");
    EXPECT_EQ(read_file("out.ped"), "");
}

TEST_F(PedigreeWriter, FailedRecodingLeavesTheKeyAlone)
{
    std::vector<record> crowded = condensing_family;
    // E and F come on top of A to D in the same marriage, more than condensing can bring down to
    // two codes.
    crowded.push_back({"2", "5", "", "F", "1", "2", {"", "", "", "", "EF"}});
    auto p = load(crowded);
    EXPECT_EQ(write(*p, {"CON"}, false), 0);
    EXPECT_EQ(messages(), "Too many alleles in marriage between 21 and 22");
    // read_file gives an empty string for a missing file too, so this shows only that no entry was
    // written.
    EXPECT_EQ(read_file("CONDENSE.KEY"), "");
    EXPECT_EQ(read_file("out.ped"), "");
}

TEST_F(PedigreeWriter, PersonsBeforeABadPhenotypeStayInTheFile)
{
    std::vector<record> bad = trio;
    // Allele 4 is not in the library, which stops the writer at person 12. The three alleles of
    // person 13 are not reached until this entry is corrected below.
    bad[1].phenotypes[3] = "14";
    bad[2].phenotypes[3] = "123";
    auto p = load(bad);
    EXPECT_EQ(write(*p, {"D1S1"}, false), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    // Without a records file and line, the message starts at the person.
    EXPECT_EQ(messages(), "person 12, locus D1S1: allele 4 is not one of the locus's alleles\n");
    EXPECT_EQ(read_file("out.ped"), " 1    1   0   0  1  1 2   <<- 11\r\n");

    bad[1].phenotypes[3] = "1";
    // Without this reset the pending report would stop the next write before it reached any
    // person.
    reporter.clear_last_code();
    messages().clear();
    p = load(bad);
    EXPECT_EQ(write(*p, {"D1S1"}, false), 0);
    EXPECT_EQ(reporter.last_code(), 3);
    EXPECT_EQ(messages(), "person 13, locus D1S1: too many alleles in 123; a genotype has two\n");

    bad[2].phenotypes[3] = "";
    bad[2].phenotypes[2] = "AX";
    reporter.clear_last_code();
    messages().clear();
    p = load(bad);
    EXPECT_EQ(write(*p, {"ABO"}, false), 0);
    EXPECT_EQ(messages(), "person 13, locus ABO: allele X is not one of the locus's alleles\n");
}

TEST_F(PedigreeWriter, MoreLociThanAPersonLineHoldsAreRefused)
{
    auto p = load(trio);
    // Repeated names count one by one, so 101 times AFF is over the limit and 100, after pop_back,
    // is just allowed.
    std::vector<std::string> names(101, "AFF");
    EXPECT_EQ(write(*p, names, false), 0);
    EXPECT_EQ(messages(), "Too many loci for a pedigree file: 101, at most 100\n");
    EXPECT_EQ(read_file("out.ped"), "");
    names.pop_back();
    messages().clear();
    reporter.clear_last_code();
    EXPECT_EQ(write(*p, names, false), 1);
}

TEST_F(PedigreeWriter, LinkingProblemsStopTheWriter)
{
    std::vector<record> one_parent = trio;
    // A father without a mother is refused before the first line, whereas a bad phenotype leaves
    // the persons before it in the file.
    one_parent[2].mother = "";
    auto p = load(one_parent);
    EXPECT_EQ(write(*p, {"AFF"}, false), 0);
    EXPECT_EQ(messages(), "13 has only one parent");
    EXPECT_EQ(read_file("out.ped"), "");
}

} // namespace
