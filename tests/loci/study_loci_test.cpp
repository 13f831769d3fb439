// A study's loci: maps, parameter files' names, counted and read
// frequencies, and markers condensed beyond fastlink's alleles.
#include <gtest/gtest.h>

#include "loci/marker_map.h"
#include "loci/parameter_file_loci.h"
#include "loci/study_loci.h"
#include "output_test_support.h"

namespace {

using output_test::messages;
using output_test::write_file;

class StudyLoci : public output_test::writer_test {};

// Chromosomes compare as numbers where they are numbers, so 10 follows 2, and chr2 ranks with 2: d
// at 0.5 comes before b at 5. After the numbers come X, Y, MT and then the unknown name Un. The
// prefix is ignored for sorting only; place() still gives the chromosome as the file spelled it.
TEST_F(StudyLoci, map_order_puts_numbers_before_x_and_positions_within_one)
{
    write_file("m.map", "X a 1\nchr2 b 5 100\n10 c 1\n2 d 0.5\nMT e 0\n1 f 90\nUn g 1\nY h 2\n");
    marker_map map;
    ASSERT_TRUE(map.read("m.map")) << messages();
    std::vector<std::string> markers{"a", "b", "c", "d", "e", "f", "g", "h"};
    map.sort_in_map_order(markers);
    EXPECT_EQ(markers, (std::vector<std::string>{"f", "d", "b", "c", "a", "h", "e", "g"}));
    EXPECT_EQ(map.place("b")->chromosome, "chr2");
    EXPECT_DOUBLE_EQ(map.place("b")->centimorgans, 5.0);
    EXPECT_FALSE(map.place("z"));
}

TEST_F(StudyLoci, map_faults_are_located)
{
    const std::pair<std::string, std::string> cases[] = {
        {"1 a 1\n1 b\n", "m.map:2: 2 columns"},
        {"1 a 1\n\n1 b x\n", "m.map:3: the position x is not a number"},
        {"1 a 1\n1 a 2\n", "m.map:2: marker a is already on line 1"},
    };
    for (const auto& [text, message] : cases) {
        messages().clear();
        write_file("m.map", text);
        marker_map map;
        EXPECT_FALSE(map.read("m.map"));
        EXPECT_NE(messages().find(message), std::string::npos) << messages();
    }
}

// A comment of two words is not taken as a name. Such a locus, like one with no comment, is named
// by its position in the file, counted from 1 and padded to three digits: L002, L003.
TEST_F(StudyLoci, parameter_file_names_come_from_one_word_comments)
{
    write_file("p.dat",
               "3 0 0 5\n0 0.0 0.0 0\n1 2 3\n"
               "1 2 << DISEASE\n0.99 0.01\n1\n0 1 1\n"
               "3 2 << two words\n0.5 0.5\n"
               "3 3\n0.2 0.3 0.5\n"
               "0 0\n0.1 0.1\n1 0.1 0.45\n");
    parameter_file_loci loci;
    ASSERT_TRUE(read_parameter_file_loci("p.dat", loci)) << messages();
    ASSERT_EQ(loci.loci.size(), 3u);
    EXPECT_EQ(loci.loci[0].locus_name, "DISEASE");
    EXPECT_EQ(loci.loci[1].locus_name, "L002");
    EXPECT_EQ(loci.loci[2].locus_name, "L003");
    EXPECT_EQ(loci.loci[2].allele_count, 3);
}

TEST_F(StudyLoci, frequencies_are_counted_in_the_flagged_persons)
{
    // Persons 1 and 3 counted: alleles 1 1 and 2 3.
    const std::vector<uint16_t> alleles{1, 1, 3, 3, 2, 3, 0, 0};
    // Two entries stand for one person. The second person's 3 3 is left out by the flag, and the
    // fourth person is flagged but untyped, so 0 0 adds neither to the counts nor to the divisor.
    // The counts 2, 1 and 1 are divided by 4.
    const std::vector<double> f = counted_frequencies(alleles, {true, false, true, true}, 3);
    EXPECT_EQ(f, (std::vector<double>{0.5, 0.25, 0.25}));
    // None typed: equal shares rather than a division by none.
    EXPECT_EQ(counted_frequencies({0, 0}, {true}, 2), (std::vector<double>{0.5, 0.5}));
}

// The limit lies between 25 and 26 alleles. Names run 1 to 9, then a to z, then A onwards, by an
// index from 0: index 24 is p and index 35 is A. Once condensed, the locus has condensed_codes
// alleles whatever the marker had, and its first frequency is 0.25 instead of 1/26.
TEST_F(StudyLoci, a_marker_beyond_fastlinks_alleles_is_condensed)
{
    const locus plain = marker_locus("M", std::vector<double>(25, 0.04));
    EXPECT_EQ(plain.allele_count, 25);
    EXPECT_FALSE(plain.condense);
    EXPECT_EQ(plain.alleles()[24].name, "p");
    const locus many = marker_locus("M", std::vector<double>(26, 1.0 / 26));
    EXPECT_TRUE(many.condense);
    EXPECT_EQ(many.allele_count, condensed_codes);
    EXPECT_DOUBLE_EQ(many.alleles()[0].frequency, 0.25);
    EXPECT_EQ(study_allele_character(35), 'A');
}

TEST_F(StudyLoci, frq_files_give_the_minor_allele_frequency)
{
    write_file("s.frq", " CHR SNP A1 A2 MAF NCHROBS\n 1 rs1 A G 0.25 40\n 1 rs2 0 T 0 40\n");
    std::unordered_map<std::string, frq_entry> entries;
    ASSERT_TRUE(read_frq_file("s.frq", entries)) << messages();
    EXPECT_EQ(entries["rs1"].minor, "A");
    EXPECT_DOUBLE_EQ(entries["rs1"].minor_frequency, 0.25);
    EXPECT_EQ(entries["rs2"].major, "T");
    write_file("s.frq", " CHR SNP A1 A2 MAF NCHROBS\n 1 rs1 A G 1.5 40\n");
    EXPECT_FALSE(read_frq_file("s.frq", entries));
    EXPECT_NE(messages().find("s.frq:2: the frequency 1.5 is not from 0 to 1"), std::string::npos) << messages();
}

} // namespace
