/*
 * Person lines are written to a scratch file, read back through input, and compared field by
 * field; other tests fill a person by hand and compare the bytes that output writes. Both the
 * short layout and the longer one with sibling and offspring numbers are covered. input gives 1
 * for a person and 0 both at the end of the file and for a refused line, so the tests look at the
 * reporter's last code to tell these apart: 0 at the end, 2 for a refusal.
 */
#include "pedigree/ped_person.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pedigree_test_support.h"

namespace {

using pedigree_test::scratch;

std::vector<std::string> phenotypes_of(const ped_person& p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.phenotype_count; ++i)
        out.push_back(p.phenotypes[static_cast<std::size_t>(i)].text.value_or("<none>"));
    return out;
}

class PedPerson : public scratch {};

TEST_F(PedPerson, ReadsTheLineFormsOfTheLayout)
{
    struct row {
        std::string line;
        std::string id, father, mother;
        char sex;
        std::vector<std::string> phenotypes;
    };
    const std::string long_token(40, '7');
    // In the last row the sex is the single character '1' of "12", so the "2" left over starts the
    // phenotypes. Any sex character but '1', even 'M', reads as 'F'. The carriage return before a
    // line feed is a lone white-space character and is dropped, so "34\r\n" still gives "34".
    const std::vector<row> rows = {
        {"1 3 1 2 1  12  34\n", "001003", "001001", "001002", 'M', {"12", "34"}},
        {"1 3 1 2 1 1 2 3 4\n", "001003", "001001", "001002", 'M', {"1234"}},
        {"1 3 0 0 2\n", "001003", "", "", 'F', {}},
        {"12 1000 0 0 1\n", "0121000", "", "", 'M', {}},
        {"1 -5 0 0 1\n", "001-05", "", "", 'M', {}},
        {"1 3 1 2 1  1\t2  1 \t2\n", "001003", "001001", "001002", 'M', {"12", "1", "2"}},
        {"1 3 1 2 1  12  34\r\n", "001003", "001001", "001002", 'M', {"12", "34"}},
        {"1 3 1 2 1  " + long_token + "  5\n", "001003", "001001", "001002", 'M', {long_token, "5"}},
        {"1 3 1 2 M\n", "001003", "001001", "001002", 'F', {}},
        {"1 3 1 2 0\n", "001003", "001001", "001002", 'F', {}},
        {"1 3 1 2 m\n", "001003", "001001", "001002", 'F', {}},
        {"1 3 1 2 12  34\n", "001003", "001001", "001002", 'M', {"2", "34"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        file_handle f;
        open_with(f, r.line);
        ped_person p;
        ASSERT_EQ(p.input(f), 1);
        EXPECT_EQ(p.id, r.id);
        // A founder's parent identifiers are present but empty, not absent; the check also has to
        // come before the dereferences below.
        ASSERT_TRUE(p.father_id.has_value());
        ASSERT_TRUE(p.mother_id.has_value());
        EXPECT_EQ(*p.father_id, r.father);
        EXPECT_EQ(*p.mother_id, r.mother);
        EXPECT_EQ(p.sex, r.sex);
        EXPECT_EQ(phenotypes_of(p), r.phenotypes);
        EXPECT_EQ(reporter.last_code(), 0);
    }
}

TEST_F(PedPerson, SkipsBlankAndCommentLinesThenReadsEachPerson)
{
    file_handle f;
    // "notes" has no leading number and is passed over like the comment line, without a message.
    // Contrast "1 x" in the refusal test, which starts with a number and is an error.
    open_with(f, "\n   \n# family 1\n1 1 0 0 1  A\nnotes\n1 2 0 0 2  B\n");
    ped_person p;
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.id, "001001");
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.id, "001002");
    EXPECT_EQ(p.input(f), 0);
    EXPECT_EQ(reporter.last_code(), 0);
    EXPECT_EQ(captured(), "");
}

TEST_F(PedPerson, ALongLineIsOnePerson)
{
    // 120 phenotypes would be too many; 99 of "12345" make a 690-byte line.
    std::string line = "1 3 1 2 1";
    for (int i = 0; i < 99; ++i)
        line += "  " + std::to_string(10000 + i);
    // The second person shows that the next read starts after the long line and not somewhere
    // inside it.
    line += "\n1 4 0 0 2  X\n";
    file_handle f;
    open_with(f, line);
    ped_person p;
    ASSERT_EQ(p.input(f), 1);
    ASSERT_EQ(p.phenotype_count, 99);
    EXPECT_EQ(*p.phenotypes[98].text, "10098");
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.id, "001004");
}

TEST_F(PedPerson, RefusesBadLinesWithTheirMessages)
{
    struct row {
        bool ppd;
        std::string line;
        std::string message;
    };
    std::string hundred = "1 7 0 0 1";
    for (int i = 0; i < 100; ++i)
        hundred += "  A";
    // One more phenotype than the hundred is needed for the refusal, hence the added "  B". "1 7 0
    // 0 1" is 9 characters long, so substr(9) leaves just the phenotypes to put behind the nine
    // fields of the longer layout. "1 3 1 2 1  12" has enough fields for the short layout but not
    // for that one.
    const std::vector<row> rows = {
        {false, "1 3 1\n", "Bad PED file format"},
        {false, "1 3 1 2\n", "Bad PED file format"},
        {false, "1 x\n", "Bad PED file format"},
        {true, "1 3 1 2 4 5 6 1\n", "Bad PPD file format"},
        {true, "1 3 1 2 1  12\n", "Bad PPD file format"},
        {false, "1 99999999999 0 0 1\n",
         "in.txt:1: Bad PED file format: the number 99999999999 does not fit in 32 bits\n"},
        {true, "1 3 0 0 0 0 0 1 -2147483649\n",
         "in.txt:1: Bad PPD file format: the number -2147483649 does not fit in 32 bits\n"},
        {false, hundred + "  B\n", "Person 001007 has more than 100 phenotypes\n"},
        {true, "1 7 0 0 0 0 0 1 0" + hundred.substr(9) + "  B\n", "Person 001007 has more than 100 phenotypes\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        // The code and the messages outlive a row, so both are cleared to let each row see only
        // its own refusal.
        reporter.clear_last_code();
        pedigree_test::messages().clear();
        file_handle f;
        open_with(f, r.line);
        // input is called through the base type, yet must read by the layout of the object held.
        std::unique_ptr<ped_person> p = r.ppd ? std::make_unique<ppd_person>() : std::make_unique<ped_person>();
        EXPECT_EQ(p->input(f), 0);
        EXPECT_EQ(reporter.last_code(), 2);
        // The refusals that name the file name it as it was opened.
        std::string shown = captured();
        // Joining an empty name leaves the folder with its separator at the end, so erasing it
        // turns the full path into "in.txt:1: ...".
        const std::string folder = path("");
        if (shown.compare(0, folder.size(), folder) == 0)
            shown.erase(0, folder.size());
        EXPECT_EQ(shown, r.message);
    }
}

TEST_F(PedPerson, AcceptsExactlyOneHundredPhenotypes)
{
    std::string line = "1 7 0 0 1";
    for (int i = 0; i < 100; ++i)
        line += "  A";
    file_handle f;
    open_with(f, line + "\n");
    ped_person p;
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.phenotype_count, 100);
}

TEST_F(PedPerson, RereadingKeepsTheSlotsBeyondTheNewCount)
{
    file_handle f;
    // The second line holds one phenotype where the first held three, so slots 1 and 2 keep "B"
    // and "C". The two blanks after "D" do not make an empty phenotype.
    open_with(f, "1 1 0 0 1  A  B  C\n1 2 0 0 1  D  \n");
    ped_person p;
    // Neither field comes from the line, so reading must leave both values alone.
    p.origin = 100;
    p.link_mark = 7;
    ASSERT_EQ(p.input(f), 1);
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(phenotypes_of(p), std::vector<std::string>{"D"});
    EXPECT_EQ(p.phenotypes[1].text, "B");
    EXPECT_EQ(p.phenotypes[2].text, "C");
    EXPECT_EQ(p.origin, 100);
    EXPECT_EQ(p.link_mark, 7);
}

TEST_F(PedPerson, ReadsThePointerLayout)
{
    file_handle f;
    // The three numbers after the parents are the first offspring and the next paternal and
    // maternal siblings; then come the sex and the proband. "A B  CD" gives "AB" and "CD".
    open_with(f, "2 5 3 4 7 6 8 1 9  A B  CD\n");
    ppd_person p;
    ASSERT_EQ(p.input(f), 1);
    EXPECT_EQ(p.id, "002005");
    EXPECT_EQ(p.father_id, "002003");
    EXPECT_EQ(p.mother_id, "002004");
    EXPECT_EQ(p.first_offspring, 7);
    EXPECT_EQ(p.next_paternal_sibling, 6);
    EXPECT_EQ(p.next_maternal_sibling, 8);
    EXPECT_EQ(p.sex, 'M');
    EXPECT_EQ(p.proband, 9);
    EXPECT_EQ(phenotypes_of(p), (std::vector<std::string>{"AB", "CD"}));
}

TEST_F(PedPerson, WritesTheLineFormsByKind)
{
    ped_person p;
    p.pedigree_number = 1;
    p.person_number = 3;
    p.father_number = 1;
    p.mother_number = 2;
    p.sex = 'M';
    p.id = std::string("001003");
    p.phenotype_count = 2;
    p.set_phenotype(0, std::string_view("12"), numbered_alleles);
    p.set_phenotype(1, std::string_view("34"), numbered_alleles);

    struct row {
        std::vector<std::pair<std::string, int16_t>> phenotypes;
        char sex;
        std::string bytes;
    };
    // The number beside each text is its kind. Kinds 1, 2 and 7 are written with a blank between
    // characters, so "0110" becomes "0 1 1 0"; kinds 0 and 3 are written whole. Two blanks stand
    // before each phenotype. A sex other than 'M' is written as 2.
    const std::vector<row> rows = {
        {{{"12", 3}, {"34", 3}}, 'M', " 1    3   1   2  1  12  34   <<- 001003\r\n"},
        {{}, 'M', " 1    3   1   2  1    <<- 001003\r\n"},
        {{}, 'X', " 1    3   1   2  2    <<- 001003\r\n"},
        {{{"21", 1}}, 'F', " 1    3   1   2  2  2 1   <<- 001003\r\n"},
        {{{"0110", 2}}, 'F', " 1    3   1   2  2  0 1 1 0   <<- 001003\r\n"},
        {{{"12.5", 0}, {"01", 7}}, 'F', " 1    3   1   2  2  12.5  0 1   <<- 001003\r\n"},
    };
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const auto& r = rows[n];
        p.sex = r.sex;
        p.phenotype_count = static_cast<int16_t>(r.phenotypes.size());
        for (std::size_t i = 0; i < r.phenotypes.size(); ++i)
            EXPECT_EQ(p.set_phenotype(static_cast<int16_t>(i), std::string_view(r.phenotypes[i].first),
                                      r.phenotypes[i].second),
                      1);
        std::string name = "out" + std::to_string(n);
        {
            // The handle's scope ends before the file is read back, so the comparison does not run
            // while it is still open for writing.
            file_handle out;
            ASSERT_EQ(out.open(path(name), "wb"), 1);
            EXPECT_EQ(p.output(out), 1);
        }
        EXPECT_EQ(read_file(name), r.bytes) << n;
    }
}

TEST_F(PedPerson, WritesThePointerLayout)
{
    ppd_person p;
    p.pedigree_number = 12;
    p.person_number = 5;
    p.father_number = 3;
    p.mother_number = 4;
    p.first_offspring = 7;
    p.next_paternal_sibling = 6;
    p.next_maternal_sibling = 8;
    p.sex = 'M';
    p.proband = 1;
    p.id.emplace("012005");
    p.phenotype_count = 1;
    p.set_phenotype(0, std::string_view("A"), numbered_alleles);
    {
        file_handle out;
        ASSERT_EQ(out.open(path("o"), "wb"), 1);
        p.output(out);
    }
    EXPECT_EQ(read_file("o"), "12    5   3   4   7   6   8  1  1  A   <<- 012005\r\n");
}

TEST_F(PedPerson, WrittenLinesReadBackToTheSamePerson)
{
    file_handle f;
    // Spacing inside a phenotype does not survive reading: "BC" and "B C" both come back as "BC",
    // so the comparison holds whichever way it was written.
    open_with(f, "3 9 1 2 7 8 4 2 2  A  BC  D\n");
    ppd_person p;
    ASSERT_EQ(p.input(f), 1);
    {
        file_handle out;
        ASSERT_EQ(out.open(path("o"), "wb"), 1);
        p.output(out);
    }
    file_handle again;
    ASSERT_EQ(again.open(path("o"), "rb"), 1);
    ppd_person q;
    ASSERT_EQ(q.input(again), 1);
    EXPECT_EQ(q.id, p.id);
    EXPECT_EQ(q.father_id, p.father_id);
    EXPECT_EQ(q.proband, 2);
    EXPECT_EQ(q.next_maternal_sibling, 4);
    // The trailer is not told apart from the phenotypes: a single blank
    // joins it into one more.
    EXPECT_EQ(phenotypes_of(q), (std::vector<std::string>{"A", "BC", "D", "<<-003009"}));
}

TEST_F(PedPerson, AssignmentCopiesTheHeldPhenotypesOnly)
{
    ped_person a;
    a.id.emplace("001001");
    a.pedigree_number = 1;
    a.person_number = 1;
    a.phenotype_count = 1;
    a.set_phenotype(0, std::string_view("12"), affection);
    // Slot 1 lies beyond the count of 1, so it must not reach b, whose own text and kind there
    // stay as they were.
    a.set_phenotype(1, std::string_view("not held"), quantitative);
    ped_person b;
    b.set_phenotype(1, std::string_view("mine"), binary_factors);
    b = a;
    EXPECT_EQ(b.id, "001001");
    EXPECT_EQ(b.phenotypes[0].text, "12");
    EXPECT_EQ(b.phenotypes[0].kind, affection);
    EXPECT_EQ(b.phenotypes[1].text, "mine");
    EXPECT_EQ(b.phenotypes[1].kind, binary_factors);
    ped_person c(a);
    EXPECT_EQ(c.phenotypes[0].text, "12");
    EXPECT_EQ(c.person_number, 1);
}

TEST_F(PedPerson, SetPhenotypeWithNoneLeavesTheSlotEmpty)
{
    ped_person p;
    // The slot is filled first so that the next call has a text to remove.
    p.set_phenotype(4, std::string_view("x"), quantitative);
    EXPECT_EQ(p.set_phenotype(4, owned_text(), binary_factors), 1);
    EXPECT_FALSE(p.phenotypes[4].text.has_value());
    EXPECT_EQ(p.phenotypes[4].kind, binary_factors);
    // An owned empty text is still a text: the slot holds "", unlike the slot given none.
    EXPECT_EQ(p.set_phenotype(5, owned_text(""), affection), 1);
    EXPECT_EQ(p.phenotypes[5].text, "");
}

} // namespace
