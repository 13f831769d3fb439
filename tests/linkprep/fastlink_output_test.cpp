/*
 * Checks how the text printed by the linkage programs is turned into numbers and how text of a
 * wrong shape is refused. One good mlink file serves as the base, and most bad cases change a
 * single spot in it, so the line number in the expected message can be counted from the base.
 * Further tests cover linkmap's barer output, numbers of unusual length and the errors in
 * unknown's log. Messages are compared in full, including how long or unprintable input is quoted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkprep/fastlink_output.h"

namespace {

// mlink's outfile.dat for two pedigrees at its reference and one grid point.
const std::string mlink_file =
    "LINKAGE (V5.1) WITH  2-POINT AUTOSOMAL DATA\n"
    " ORDER OF LOCI:   1  2\n"
    "-----------------------------------\n"
    "THETAS  0.500\n"
    "-----------------------------------\n"
    "PEDIGREE |  LN LIKE  | LOG 10 LIKE\n"
    "-----------------------------------\n"
    "        1   -22.286398    -9.678839 LOD=     0.000000\n"
    "        2   -77.384536   -33.607605 LOD=     0.000000\n"
    "-----------------------------------\n"
    "TOTALS     -99.670934   -43.286444\n"
    "-2 LN(LIKE) =  1.99342e+02 LOD SCORE =     0.000000\n"
    "-----------------------------------\n"
    "THETAS  0.100\n"
    "-----------------------------------\n"
    "PEDIGREE |  LN LIKE  | LOG 10 LIKE\n"
    "-----------------------------------\n"
    "        1   -20.145707    -8.749151 LOD=     0.929688\n"
    "        2   -74.419061   -32.319719 LOD=     1.287887\n"
    "-----------------------------------\n"
    "TOTALS     -94.564768   -41.068870\n"
    "-2 LN(LIKE) =  1.89130e+02 LOD SCORE =     2.217575\n";

// Works on a copy and changes the first occurrence only. The sought text must occur: otherwise
// find gives npos and replace throws.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    return text.replace(text.find(from), from.size(), to);
}

} // namespace

TEST(read_outfile, takes_each_point_with_its_pedigrees_and_lods)
{
    std::vector<likelihood_point> points;
    std::string message;
    // The list holds the pedigrees expected at every point, in that order, and the flag says that
    // a heading and lods are expected, as mlink prints them.
    ASSERT_TRUE(read_outfile(mlink_file, "outfile.dat", {1, 2}, true, points, message)) << message;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].thetas, std::vector<double>{0.5});
    EXPECT_EQ(points[1].thetas, std::vector<double>{0.1});
    EXPECT_EQ(points[1].pedigrees, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(points[1].lods, (std::vector<double>{0.929688, 1.287887}));
    EXPECT_EQ(points[1].log10_likes[1], -32.319719);
    EXPECT_EQ(points[1].line, 14);
}

TEST(read_outfile, linkmap_prints_no_heading_and_no_lods)
{
    const std::string linkmap =
        "-----\nTHETAS  0.000 0.050\nPEDIGREE |\n 7 -1.5 -0.651442\nTOTALS -1.5 -0.651442\n";
    std::vector<likelihood_point> points;
    std::string message;
    ASSERT_TRUE(read_outfile(linkmap, "outfile.dat", {7}, false, points, message)) << message;
    ASSERT_EQ(points.size(), 1u);
    // All fractions on the THETAS line belong to one point, so three loci give two values here.
    EXPECT_EQ(points[0].thetas, (std::vector<double>{0.0, 0.05}));
    EXPECT_TRUE(points[0].lods.empty());

    // With a sex difference the male fractions are the point.
    const std::string sexes =
        "MALE THETAS    0.100\nFEMALE THETAS  0.180\nPEDIGREE |\n 7 -1.5 -0.6\nTOTALS -1.5 -0.6\n";
    // The vector still holds the linkmap point, and the checks on index 0 pass only if reading
    // replaces the old points.
    ASSERT_TRUE(read_outfile(sexes, "outfile.dat", {7}, false, points, message)) << message;
    EXPECT_EQ(points[0].thetas, std::vector<double>{0.1});
    EXPECT_EQ(points[0].female_thetas, std::vector<double>{0.18});
    // Female fractions complete a point begun by a MALE THETAS line, so alone they are refused.
    EXPECT_FALSE(read_outfile("FEMALE THETAS  0.180\n", "outfile.dat", {7}, false, points, message));
    EXPECT_EQ(message, "outfile.dat:1: a FEMALE THETAS line that does not follow a MALE THETAS line");
}

// Every shape that is not mlink's names the line where it goes wrong.
TEST(read_outfile, names_the_file_and_line_of_what_is_out_of_shape)
{
    struct bad_case {
        std::string text;
        std::string message;
    };
    // The cut falls before pedigree 2 of the second point, so the last line left is 18, where one
    // of the two pedigrees has been read.
    const std::string cut = mlink_file.substr(0, mlink_file.find("        2   -74"));
    const std::vector<bad_case> cases = {
        {"", "outfile.dat:0: the file is empty"},
        {"THETAS  0.500\n", "outfile.dat:1: 'THETAS  0.500' where the LINKAGE heading should be"},
        {cut, "outfile.dat:18: the file ends after 1 of 2 pedigree lines"},
        {replaced(mlink_file, "        2   -77.384536", "        3   -77.384536"),
         "outfile.dat:9: pedigree 3 where pedigree 2 should be"},
        {replaced(mlink_file, "LOD=     1.287887", "LOD=     1.2x"),
         "outfile.dat:19: pedigree 2 has no 'LOD=' value"},
        {replaced(mlink_file, "LOD=     1.287887", "LOD=     1.287887 9"),
         "outfile.dat:19: '9' after the values of pedigree 2"},
        {replaced(mlink_file, "-8.749151", "nan"),
         "outfile.dat:18: '1   -20.145707    nan LOD=     0.929688' is not a pedigree, its ln likelihood and its "
         "log10 likelihood"},
        {replaced(mlink_file, "THETAS  0.100", "THETAS  1.5"),
         "outfile.dat:14: '1.5' is not a recombination fraction from 0 to 0.5"},
        {replaced(mlink_file, "THETAS  0.100", "THETAS  0.900"),
         "outfile.dat:14: '0.900' is not a recombination fraction from 0 to 0.5"},
        {replaced(mlink_file, "THETAS  0.100", "THETAS  0x1p-3"),
         "outfile.dat:14: '0x1p-3' is not a recombination fraction from 0 to 0.5"},
        {replaced(mlink_file, "-8.749151", "-0x1.1p3"),
         "outfile.dat:18: '1   -20.145707    -0x1.1p3 LOD=     0.929688' is not a pedigree, its ln likelihood "
         "and its log10 likelihood"},
        {mlink_file + mlink_file.substr(mlink_file.find("THETAS  0.100")),
         "outfile.dat:23: the THETAS of line 14 again"},
        // mlink prints a lod in fixed notation: 1e308 is 309 digits.
        {replaced(mlink_file, "LOD=     1.287887", "LOD=     1" + std::string(308, '0') + ".000000"),
         "outfile.dat:19: pedigree 2 has the lod '1" + std::string(59, '0') +
             "...', above the largest that the admixture test takes, 10000"},
        {replaced(mlink_file, " ORDER OF LOCI:", std::string(1000000, 'x') + std::string("\0\x01", 2) + "\n"),
         "outfile.dat:2: '" + std::string(60, 'x') + "...' before the first THETAS line"},
        {replaced(mlink_file, " ORDER OF LOCI:", std::string("AB\0\x1b[2J", 7) + "\n"),
         "outfile.dat:2: 'AB??[2J' before the first THETAS line"},
        {replaced(mlink_file, "THETAS  0.100", "THETAS"), "outfile.dat:14: a THETAS line without values"},
        {replaced(mlink_file, "TOTALS     -94", "        2   -74.4 -32.3 LOD= 1.0\nTOTALS     -94"),
         "outfile.dat:21: pedigree 2 where TOTALS should be"},
        {replaced(mlink_file, "        2   -74.419061   -32.319719 LOD=     1.287887\n", ""),
         "outfile.dat:20: TOTALS after 1 of 2 pedigree lines"},
        {replaced(mlink_file, " ORDER OF LOCI:", "SEGMENTATION FAULT\n ORDER OF LOCI:"),
         "outfile.dat:2: 'SEGMENTATION FAULT' before the first THETAS line"},
        {mlink_file + "LINKAGE (V5.1)\n", "outfile.dat:23: a second LINKAGE heading"},
    };
    for (const bad_case& c : cases) {
        std::vector<likelihood_point> points;
        std::string message;
        // A failure is labelled with the expected message and not the text, which can be a million
        // characters long.
        EXPECT_FALSE(read_outfile(c.text, "outfile.dat", {1, 2}, true, points, message)) << c.message;
        EXPECT_EQ(message, c.message);
    }
}

// Long input is refused for its value, not its length; a lod of many digits that lies in range
// must be read in full.
TEST(read_outfile, reads_a_number_of_any_length)
{
    // 70 characters, in range: no cut at a fixed length changes it.
    const std::string lod = "0." + std::string(60, '0') + "12345678";
    std::vector<likelihood_point> points;
    std::string message;
    ASSERT_TRUE(read_outfile(replaced(mlink_file, "0.929688", lod), "outfile.dat", {1, 2}, true, points, message))
        << message;
    // The lod has 60 zeros and 8 digits after the point, 68 places in all, hence 12345678e-68. A
    // reader that stopped at 60 characters would give 0.
    EXPECT_DOUBLE_EQ(points[1].lods[0], 12345678e-68);
    // mlink's reference repeated where the grid ends is its own output.
    ASSERT_TRUE(read_outfile(mlink_file + mlink_file.substr(mlink_file.find("THETAS  0.500"), 300), "outfile.dat",
                             {1, 2}, true, points, message))
        << message;
}

// The excerpt is 200 characters before the dots: 7 for "ERROR: " and 193 of the y's.
TEST(unknown_errors, quotes_a_long_line_as_a_short_excerpt)
{
    const std::string log = "Ped.  1\nERROR: " + std::string(100000, 'y') + "\n";
    const std::vector<unknown_error> errors = unknown_errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "ERROR: " + std::string(193, 'y') + "...");
}

TEST(unknown_errors, gives_the_pedigree_and_words_of_each_incompatibility)
{
    // The ERROR text follows "UNKNOWN" without a line break, so it has to be found inside a line
    // and not only at its start. The sentence about person numbers before it is left out of the
    // result.
    const std::string log =
        "Reopening PEDFILE.DAT\n"
        "Ped.  1\n"
        "Ped.  2\n"
        "\n"
        " One incompatibility involves the family in which person 4 is a parent\n"
        " The person number refers to the second column in the pedigree file input to UNKNOWNERROR: "
        "Incompatibility detected in this family for locus            2\n"
        "*** Press <Enter> to continue\n"
        "Ped.  3\n";
    const std::vector<unknown_error> errors = unknown_errors(log);
    ASSERT_EQ(errors.size(), 1u);
    // The log does not name the pedigree in the error itself; it is the one of the last "Ped."
    // line before it, so 2 and not 3.
    EXPECT_EQ(errors[0].pedigree, 2);
    // The two parts are joined by a semicolon, and the run of blanks before the locus number
    // shrinks to one.
    EXPECT_EQ(errors[0].text,
              "One incompatibility involves the family in which person 4 is a parent; "
              "ERROR: Incompatibility detected in this family for locus 2");
    // Progress lines alone are no error, so a log of a run without trouble gives an empty list.
    EXPECT_TRUE(unknown_errors("Ped.  1\nPed.  2\n").empty());
}
