// A study read from a PLINK .ped or a LINKAGE pedigree file, and the
// families it hands out.
#include <gtest/gtest.h>

#include "loci/locus.h"
#include "pedigree/linkage_ped_reader.h"
#include "pedigree/plink_set_reader.h"
#include "pedigree/study_families.h"
#include "pedigree/tarvik_pedigree.h"
#include "pedigree_test_support.h"

namespace {

using namespace pedigree_test;

class Study : public scratch {};

// Gives one text for each person, in pedigree order: the id, the first marker and the second, such
// as "B/1:2:32". Both markers must exist, since they are taken by index; a third has to be checked
// apart.
std::vector<std::string> ids(const tarvik_pedigree& p)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < p.count(); ++i)
        out.push_back(p.tarvik_at(i)->id.value_or("") + ":" + p.tarvik_at(i)->markers[0].marker_phenotype + ":" +
                      p.tarvik_at(i)->markers[1].marker_phenotype);
    return out;
}

// Lines of two families interleaved; alleles numbered by value, not by sight.
TEST_F(Study, plink_families_keep_the_order_of_their_first_line)
{
    // Alleles are numbered by their place among the sorted words: 9, 10 and 12 become 1, 2 and 3,
    // where text order would put 9 last. So "12 10" reads "32", "9 12" reads "13", and G A reads
    // "21". The status -9 reads as 0.
    const std::string ped = write_file("s.ped",
                                       "B 1 0 0 1 2 12 10  G A\n"
                                       "A 1 0 0 1 1 10 10  0 0\n"
                                       "B 2 0 0 2 -9 9 12  A A\n"
                                       "B 3 1 2 2 2 12 9  G A\n");
    genotype_study study;
    allele_words words;
    ASSERT_TRUE(read_plink_ped(ped, {"M1", "M2"}, study, words)) << captured();
    EXPECT_EQ(words, (allele_words{{"9", "10", "12"}, {"A", "G"}}));
    // Column 0 is the trait, and the markers named to the reader follow from 1.
    study_families families(study, {0, 1, 2});
    ASSERT_EQ(families.family_count(), 2u);
    EXPECT_EQ(families.word(0), "B");
    EXPECT_FALSE(families.numbers_from_words());
    // These family words are not numbers, so the second family gets 2 from its place.
    EXPECT_EQ(families.number(1), 2);
    EXPECT_EQ(families.marker_names(), (std::vector<std::string>{"TRAIT", "M1", "M2"}));
    std::unique_ptr<tarvik_pedigree> b = families.load(0);
    ASSERT_TRUE(b);
    EXPECT_EQ(ids(*b), (std::vector<std::string>{"B/1:2:32", "B/2:0:13", "B/3:2:31"}));
    EXPECT_EQ(b->tarvik_at(2)->father_id.value_or(""), "B/1");
    EXPECT_EQ(b->tarvik_at(2)->markers[2].marker_phenotype, "21");
}

TEST_F(Study, linkage_columns_follow_the_loci)
{
    std::vector<locus> loci;
    loci.emplace_back(20, 20);
    loci.emplace_back(20, 20);
    loci[0].type = affection;
    loci[0].locus_name = "AFF";
    loci[0].class_count = 2;
    loci[1].type = numbered_alleles;
    loci[1].locus_name = "D1";
    loci[1].allele_count = 4;
    // After five pedigree columns, the affection locus takes a status and a class, and D1 takes
    // two alleles: "2 1" and "4 1" give "21" and "41". An unknown status keeps its class, so "0 2"
    // gives "02". The words after the last locus are passed over.
    const std::string ped = write_file("l.ped",
                                       "7 1 0 0 1  2 1  4 1  << a comment\n"
                                       "7 2 0 0 2  0 2  0 0\n"
                                       "7 3 1 2 1  1 1  1 2\n");
    genotype_study study;
    ASSERT_TRUE(read_linkage_ped(ped, loci, study)) << captured();
    study_families families(study, {0, 1});
    EXPECT_TRUE(families.numbers_from_words());
    EXPECT_EQ(families.number(0), 7);
    std::unique_ptr<tarvik_pedigree> p = families.load(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(ids(*p), (std::vector<std::string>{"7/1:21:41", "7/2:02:00", "7/3:11:12"}));
}

// Each fault names the file and the line, and stops the reading.
TEST_F(Study, faults_are_located)
{
    std::vector<locus> loci;
    loci.emplace_back(20, 20);
    loci[0].locus_name = "D1";
    loci[0].allele_count = 2;
    const std::pair<std::string, std::string> cases[] = {
        {"1 1 0 0 1 1 2\n1 2 0 0 2 1\n", "l.ped:2: 6 columns, and the pedigree columns and the loci need 7\n"},
        {"1 1 0 0 1 1 3\n", "l.ped:1: allele 3 of locus D1 is outside its 2 alleles\n"},
        {"1 1 0 0 1 1 0\n", "l.ped:1: locus D1 has one allele unknown and one known; give both or neither\n"},
        {"1 1 0 0 1 1 1\n1 a 0 0 2 1 1\n1 A 0 0 2 1 1\n", "l.ped:3: person A of family 1 is already on line 2\n"},
        {"1 1 0 0 2 1 1\n1 2 0 0 2 1 1\n1 3 1 2 1 1 1\n", "l.ped:3: father 1 of 3 is female (line 1)\n"},
        {"1 1 0 0 1 1 1\n1 3 1 0 1 1 1\n", "l.ped:2: 3 has only one parent; give both or none\n"},
    };
    for (const auto& [text, message] : cases) {
        // Without this, messages of an earlier case could be taken for those of this reading.
        messages().clear();
        genotype_study study;
        EXPECT_FALSE(read_linkage_ped(write_file("l.ped", text), loci, study));
        EXPECT_NE(captured().find(message), std::string::npos) << captured();
    }
}

} // namespace
