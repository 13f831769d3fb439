/*
 * Checks `recode_alleles`, which gives the alleles of one marker short codes across a pedigree and
 * writes them after the original phenotype. The pedigrees are linked with `do_pointers` first,
 * because the alleles that meet in a marriage decide which of them may share a code. Results are
 * read back from the persons through `phenotypes_at` and, where a log is passed, from the key
 * file. Refused pedigrees must keep their phenotypes as they were.
 */
#include "pedigree/allele_recoding.h"

#include <gtest/gtest.h>

#include "pedigree_test_support.h"
#include "tarvik_fixture.h"

namespace {

using namespace pedigree_test;

class AlleleRecoding : public scratch {};

// `entry` picks the marker, and the result follows the order of persons in the pedigree, so
// expected lists must be in record order.
std::vector<std::string> phenotypes_at(const tarvik_pedigree& p, std::size_t entry)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < p.count(); ++i)
        out.push_back(p.tarvik_at(i)->markers[entry].marker_phenotype);
    return out;
}

TEST_F(AlleleRecoding, MergesTheWorkedExampleWithItsLog)
{
    auto p = load_fixture("recode.txt", "FAMILY1");
    ASSERT_EQ(p->do_pointers(), 1);
    {
        // The inner block ends the life of the handle, so the log is closed before it is read back
        // below.
        file_handle log;
        ASSERT_EQ(log.open(path("CONDENSE.KEY"), "w"), 1);
        EXPECT_EQ(recode_alleles(0, 2, &log, *p), 1);
    }
    // Four alleles must fit two codes: A and B become 1, C and D become 2, so AC reads as 12 and
    // AB as 11.
    EXPECT_EQ(phenotypes_at(*p, 0), (std::vector<std::string>{"AB    11", "CD    22", "AC    12", "BD    12"}));
    EXPECT_EQ(read_file("CONDENSE.KEY"), "ped FAMILY1\nA -> 1\nB -> 1\nC -> 2\nD -> 2\n\n");

    // Once recoded, a second call changes nothing and logs nothing.
    file_handle log;
    ASSERT_EQ(log.open(path("again"), "w"), 1);
    EXPECT_EQ(recode_alleles(0, 2, &log, *p), 1);
    // This handle is still in scope when the file is read, so it has to be closed by hand.
    log.close();
    EXPECT_EQ(read_file("again"), "");
    EXPECT_EQ(phenotypes_at(*p, 0)[0], "AB    11");
}

TEST_F(AlleleRecoding, NumbersAllelesInOrderWhenWithinTheLimit)
{
    auto p = load_fixture("recode.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    // Four alleles fit a limit of four, so nothing is merged. The null log shows that a log is
    // optional.
    EXPECT_EQ(recode_alleles(0, 4, nullptr, *p), 1);
    EXPECT_EQ(phenotypes_at(*p, 0), (std::vector<std::string>{"AB    12", "CD    34", "AC    13", "BD    24"}));
}

TEST_F(AlleleRecoding, LooksAtEachOfTheFirstTwoCharactersOnItsOwn)
{
    // "0" is untyped, punctuation and blanks are passed over, and the
    // allele Z of a person outside every marriage still gets a code.
    auto p = load_fixture("recode_rules.txt", "R");
    p->do_pointers();
    file_handle log;
    ASSERT_EQ(log.open(path("key"), "w"), 1);
    EXPECT_EQ(recode_alleles(0, 9, &log, *p), 1);
    log.close();
    // Each code stands six columns after its character. In "0A     3" the 0 leaves column 7 blank
    // and A puts its 3 in column 8.
    EXPECT_EQ(phenotypes_at(*p, 0),
              (std::vector<std::string>{"12    12", "00      ", " 2     2", "0A     3", "Z     4 ", "-       "}));
    EXPECT_EQ(read_file("key"), "ped R\n1 -> 1\n2 -> 2\nA -> 3\nZ -> 4\n\n");
}

TEST_F(AlleleRecoding, CodesBeyondNineContinueWithLetters)
{
    tarvik_pedigree p(4, "LONG");
    const std::string alleles = "ABCDEFGHIJKLMNOPQRS";
    for (std::size_t i = 0; i < alleles.size(); ++i) {
        auto q = std::make_unique<tarvik_person>();
        q->id = "P" + std::to_string(i);
        q->sex = 'M';
        // The phenotype goes into entry 1, the same index passed to `recode_alleles` below.
        q->markers[1].marker_phenotype = std::string(1, alleles[i]);
        p.add(std::move(q));
    }
    // Nobody here names a parent, so linking adds no person and returns 1.
    ASSERT_EQ(p.do_pointers(), 1);
    EXPECT_EQ(recode_alleles(1, 20, nullptr, p), 1);
    EXPECT_EQ(p.tarvik_at(9)->markers[1].marker_phenotype, "J     a ");
    EXPECT_EQ(p.tarvik_at(18)->markers[1].marker_phenotype, "S     j ");

    // A twentieth allele is refused, and nothing changes.
    auto extra = std::make_unique<tarvik_person>();
    extra->id = "P19";
    extra->markers[2].marker_phenotype = "T";
    p.add(std::move(extra));
    // The marker name is set on the first person alone, and the report below carries it.
    p.tarvik_at(0)->markers[2].marker_name = "D9S9";
    for (std::size_t i = 0; i < alleles.size(); ++i)
        p.tarvik_at(static_cast<int32_t>(i))->markers[2].marker_phenotype = std::string(1, alleles[i]);
    // The limit of 2 would call for merging, but twenty distinct alleles are more than the
    // nineteen codes, so the marker is refused.
    EXPECT_EQ(recode_alleles(2, 2, nullptr, p), 0);
    EXPECT_EQ(reporter.last_code(), 1);
    EXPECT_EQ(captured(), "More than 19 alleles at marker D9S9 in pedigree LONG\n");
    EXPECT_EQ(p.tarvik_at(0)->markers[2].marker_phenotype, "A");
}

TEST_F(AlleleRecoding, RefusesAMarriageWithMoreThanFourAlleles)
{
    auto p = load_fixture("recode_too_many.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    file_handle log;
    ASSERT_EQ(log.open(path("key"), "w"), 1);
    EXPECT_EQ(recode_alleles(0, 2, &log, *p), 0);
    log.close();
    EXPECT_EQ(reporter.last_code(), 1);
    EXPECT_EQ(captured(), "Too many alleles in marriage between 1H and 1W");
    // The three phenotypes hold five alleles, A to E, one more than two parents can carry between
    // them. The texts stay without codes.
    EXPECT_EQ(phenotypes_at(*p, 0), (std::vector<std::string>{"AB", "CD", "AE"}));
    // The log was opened before the refusal, and not even the pedigree heading is written to it.
    EXPECT_EQ(read_file("key"), "");
}

TEST_F(AlleleRecoding, AllelesThatNeverMeetAreMergedFirst)
{
    // Two families: A/B meet, C/D meet, but neither pair meets the other.
    tarvik_pedigree p(4, "TWO");
    auto add = [&](const std::string& id, char sex, const std::string& f, const std::string& m,
                   const std::string& phenotype) {
        auto q = std::make_unique<tarvik_person>();
        q->id = id;
        q->sex = sex;
        // Empty arguments leave the parent identifier unset, which makes the person a founder.
        if (!f.empty())
            q->father_id = f;
        if (!m.empty())
            q->mother_id = m;
        q->markers[0].marker_phenotype = phenotype;
        p.add(std::move(q));
    };
    // The founders carry two equal alleles each, so the first marriage holds only A and C and the
    // second only B and D.
    add("H1", 'M', "", "", "AA");
    add("W1", 'F', "", "", "CC");
    add("K1", 'F', "H1", "W1", "AC");
    add("H2", 'M', "", "", "BB");
    add("W2", 'F', "", "", "DD");
    add("K2", 'M', "H2", "W2", "BD");
    ASSERT_EQ(p.do_pointers(), 1);
    // Two codes must serve four alleles. Merging A with C would turn the child AC into 11 and lose
    // the difference between its parents, so the merge has to go across the families.
    EXPECT_EQ(recode_alleles(0, 2, nullptr, p), 1);
    // A and B never meet, nor C and D: they share codes.
    EXPECT_EQ(phenotypes_at(p, 0),
              (std::vector<std::string>{"AA    11", "CC    22", "AC    12", "BB    11", "DD    22", "BD    12"}));
}

} // namespace
