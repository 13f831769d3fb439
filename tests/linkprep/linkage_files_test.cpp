/*
 * Checks that mlink_datafile turns a parameter text into MLINK's input by changing the header line
 * and appending three trailer lines.
 */
#include <gtest/gtest.h>

#include "linkprep/linkage_files.h"

TEST(mlink_datafile, carries_the_program_code_and_the_trailer_lines)
{
    const std::string par =
        " 3   0   1   1  << no loci, risk locus, sexlinked(if 1)\r\n"
        " 0  0.0  0.0  0  << mut locus\r\n"
        " 1 2 3 << order of loci\r\n\r\n";
    // In order: first recombination value, further values, increment, finishing value. The
    // header's fourth number goes from 1 to 5.
    mlink_trailer t{0.01, {0.125f}, 0.05, 0.3};
    EXPECT_EQ(mlink_datafile(par, t),
              " 3   0   1   5  << no loci, risk locus, sexlinked(if 1), program\r\n"
              " 0  0.0  0.0  0  << mut locus\r\n"
              " 1 2 3 << order of loci\r\n\r\n"
              " 0 0  << sex difference, interference (if 1 or 2)\r\n"
              " 0.01000 0.12500  << recombination values\r\n"
              " 1 0.05000 0.30000  << rec varied, increment, finishing value\r\n");
}

TEST(mlink_datafile, refuses_a_text_without_a_header_line)
{
    // An empty result is the sign of failure.
    EXPECT_EQ(mlink_datafile("", {}), "");
    EXPECT_EQ(mlink_datafile("no numbers\r\n", {}), "");
}
