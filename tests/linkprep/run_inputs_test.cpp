/*
 * Checks the steps that prepare input for separate runs. select_loci narrows a pedigree text to
 * chosen loci, linkmap_places lists the places where the first locus is put among the others, and
 * linkmap_datafile writes such an order and its fractions into a parameter text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkprep/run_inputs.h"

TEST(select_loci, keeps_the_numbers_the_chosen_loci_and_the_trailer)
{
    // Widths: an affection status, a numbered-allele pair, two binary factors.
    const std::vector<int> widths{1, 2, 2};
    // Nine leading fields come before the loci, so the widths 1, 2 and 2 make 14 fields a line.
    // Keeping loci 0 and 2 drops the pair "1 2" together with the blanks in front of it, and the
    // empty line disappears.
    const std::string ped =
        " 1    1   0   0   3   0   0  1  0  2   1 2  1 0   <<- ANDERSENA1\r\n"
        "\r\n"
        " 1    2   0   0   3   0   0  2  0  1   3 4  0 1   <<- ANDERSENA2\r\n";
    std::string out, message;
    const int keep[] = {0, 2};
    ASSERT_TRUE(select_loci(ped, "fam.PPD", widths, keep, out, message)) << message;
    EXPECT_EQ(out,
              " 1    1   0   0   3   0   0  1  0  2  1 0   <<- ANDERSENA1\r\n"
              " 1    2   0   0   3   0   0  2  0  1  0 1   <<- ANDERSENA2\r\n");
}

TEST(select_loci, names_the_line_whose_fields_do_not_fit_the_loci)
{
    const std::vector<int> widths{1, 2};
    std::string out, message;
    const int keep[] = {0, 1};
    // The need is 9 + 1 + 2 = 12 fields; the second line has 11.
    EXPECT_FALSE(select_loci(" 1 1 0 0 0 0 0 1 0  2  1 2\n 1 2 0 0 0 0 0 2 0  1  3\n", "fam.PPD", widths, keep,
                             out, message));
    EXPECT_EQ(message, "fam.PPD:2: 11 fields, and the pedigree numbers and the loci need 12");
}

TEST(linkmap_places, follow_the_scripts_run_plan)
{
    // Four loci, map fractions 0.1 and 0.001: the place between the two
    // close map loci is left out.
    const std::vector<float> thetas{0.1f, 0.001f};
    const std::vector<linkmap_place> places = linkmap_places(4, thetas, 1.0);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].position, 0);
    EXPECT_EQ(places[0].trailer.order, (std::vector<int>{1, 2, 3, 4}));
    // The vector holds doubles, so 0.1f is widened here just as in the result; a plain 0.1 would
    // not compare equal.
    EXPECT_EQ(places[0].trailer.fractions, (std::vector<double>{0.5, 0.1f, 0.001f}));
    EXPECT_EQ(places[0].trailer.finishing, 0.0);
    EXPECT_EQ(places[1].position, 1);
    EXPECT_EQ(places[1].trailer.order, (std::vector<int>{2, 1, 3, 4}));
    // Locus 1 now splits the 0.1 interval: it starts at fraction 0 from locus 2 and finishes at
    // 0.1f.
    EXPECT_EQ(places[1].trailer.fractions, (std::vector<double>{0.0, 0.1f, 0.001f}));
    EXPECT_EQ(places[1].trailer.finishing, static_cast<double>(0.1f));
    EXPECT_EQ(places[1].varied, 0);
    EXPECT_EQ(places[2].position, 3);
    EXPECT_EQ(places[2].trailer.order, (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(places[2].trailer.finishing, 0.5);
    // With locus 1 last, the varied interval is the third one, index 2.
    EXPECT_EQ(places[2].varied, 2);
}

TEST(linkmap_datafile, writes_the_order_the_fractions_and_the_trailer)
{
    const std::string par =
        " 2   0   0   1  << no loci, risk locus, sexlinked(if 1)\r\n"
        " 0  0.0  0.0  0  << mut locus\r\n"
        " 1 2 << order of loci\r\n\r\n"
        " 3 2  << numbered alleles\r\n";
    linkmap_trailer t;
    t.order = {2, 1};
    t.fractions = {0.0};
    t.finishing = 0.5;
    EXPECT_EQ(linkmap_datafile(par, t),
              " 2   0   0   4  << no loci, risk locus, sexlinked(if 1), program\r\n"
              " 0  0.0  0.0  0  << mut locus\r\n"
              " 2 1 << order of loci\r\n\r\n"
              " 3 2  << numbered alleles\r\n"
              " 0 0  << sex difference, interference (if 1 or 2)\r\n"
              " 0.00000  << recombination values\r\n"
              " 1 0.50000 5  << locus varied, finishing value, number of evaluations\r\n");
    // A ratio other than the default turns the first flag from 0 to 1 and adds a ratio line that
    // the text above does not have.
    t.ratio = 2.0;
    EXPECT_NE(linkmap_datafile(par, t).find(" 1 0  << sex difference"), std::string::npos);
    EXPECT_NE(linkmap_datafile(par, t).find(" 2.00000  << female/male ratio\r\n"), std::string::npos);
    EXPECT_EQ(linkmap_datafile("no header\r\n", t), "");
}
