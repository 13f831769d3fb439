/*
 * Builds small locus tables in memory, passes them to write_par and compares the .PAR file with
 * the expected text, for the most part byte for byte. write_par takes the table, a base name that
 * it rewrites in place to the name of the file, and the names of the loci in the order they are to
 * be written. Its result is the chromosome of the locus that decides sex linkage, but 0 also comes
 * back when it refuses or fails, so tests look at the reporter or the file to tell the two apart.
 * The writer_test fixture gives each test an empty current folder, which is why plain relative
 * names are enough.
 */
#include "loci/par_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_test_support.h"

namespace {

using output_test::messages;
using output_test::read_file;
using output_test::write_file;

// Assignment sizes a locus's tables to its source's counts, so loci are
// built here with room and then copied in.
void set_alleles(locus& target, std::vector<double> frequencies, std::vector<std::string> codes = {})
{
    locus l(static_cast<int16_t>(frequencies.size()), 0);
    l.allele_count = static_cast<int16_t>(frequencies.size());
    for (std::size_t a = 0; a < frequencies.size(); ++a) {
        l.alleles()[a].frequency = frequencies[a];
        l.alleles()[a].name = std::to_string(a + 1);
        // Codes are optional: when fewer codes than frequencies are passed, the remaining alleles
        // keep the code they were constructed with.
        if (a < codes.size())
            l.alleles()[a].code = codes[a];
    }
    // This replaces the whole target, so a name, type or chromosome has to be set after the call,
    // as the callers here do.
    target = l;
}

// An affection locus of two liability classes with male rows, and a marker
// whose chromosome the test chooses.
locus_table affection_and_marker(int16_t marker_chromosome)
{
    locus_table t;
    t.locus_count = 2;
    // Room for two alleles and two classes has to exist before the rows below are indexed.
    locus aff(2, 2);
    aff.locus_name = "AFF";
    aff.type = affection;
    aff.allele_count = 2;
    aff.alleles()[0].frequency = 0.999;
    aff.alleles()[1].frequency = 0.001;
    // Both counts are equal here because male rows are written only when there are as many of them
    // as classes. One test lowers the male count to show this.
    aff.class_count = aff.male_class_count = 2;
    // A class has three values, one for each genotype of two alleles, while a male row has two,
    // since a male carries a single X allele.
    aff.penetrances()[0] = {0.0, 0.0, 1.0};
    aff.penetrances()[1] = {0.01, 0.5, 0.9};
    aff.male_penetrances()[0] = {0.0, 1.0};
    aff.male_penetrances()[1] = {0.01, 0.9};
    t.loci[0] = aff;
    // A reference, so set_alleles fills the table's own slot. The type is left at its default,
    // which the writer puts out as 3, numbered alleles.
    locus& marker = t.loci[1];
    set_alleles(marker, {0.2, 0.3, 0.5});
    marker.locus_name = "DXS1";
    marker.chromosome = marker_chromosome;
    return t;
}

// Lines end in CR LF, so the comparisons depend on read_file opening the file in binary mode. The
// third number of the first line is the sex-link flag.
const std::string header2_linked =
    " 2   0   1   1  << no loci, risk locus, sexlinked(if 1)\r\n"
    " 0  0.0  0.0  0  << mut locus, mut rate, haplotype freq(if 1)\r\n"
    " 1 2 << order of loci\r\n"
    "\r\n";

// The name in brackets is right-aligned in four columns: DXS1 fills them, while AFF appears as [
// AFF] and Q as [   Q].
const std::string marker_block =
    " 3 3  << numbered alleles, #alleles [DXS1]\r\n"
    " 2.000000E-01   3.000000E-01   5.000000E-01  << gene freqs\r\n"
    "\r\n";

class ParWriter : public output_test::writer_test {};

TEST_F(ParWriter, SexLinkedFileCarriesMaleRowsAfterEachClass)
{
    // Chromosome -1 stands for sex linkage: it sets the flag in the header and is also the value
    // returned.
    locus_table t = affection_and_marker(-1);
    std::string base = "run.ped";
    std::vector<std::string> names{"AFF", "DXS1"};
    EXPECT_EQ(write_par(t, base, names), -1);
    EXPECT_EQ(base, "run.PAR");
    EXPECT_EQ(read_file("run.PAR"), header2_linked +
                                        " 1 2  << affection, #alleles [ AFF]\r\n"
                                        " 9.990000E-01   1.000000E-03  << gene freqs\r\n"
                                        " 2 << number of liability classes\r\n"
                                        " 0.00000 0.00000 1.00000\r\n"
                                        " 0.00000 1.00000\r\n"
                                        " 0.01000 0.50000 0.90000\r\n"
                                        " 0.01000 0.90000\r\n"
                                        "\r\n" +
                                        marker_block);
    // A result of -1 is a chromosome and not an error, so success is confirmed through the
    // reporter.
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(ParWriter, AutosomalFileHasNoMaleRows)
{
    locus_table t = affection_and_marker(7);
    std::string base = "run";
    std::vector<std::string> names{"AFF", "DXS1"};
    EXPECT_EQ(write_par(t, base, names), 7);
    std::string text = read_file("run.PAR");
    EXPECT_EQ(text.substr(0, text.find("\r\n")), " 2   0   0   1  << no loci, risk locus, sexlinked(if 1)");
    // The table still holds male rows, but with the sex-link flag at 0 they must stay out, or a
    // reader would take them for further classes.
    EXPECT_NE(text.find(" 2 << number of liability classes\r\n"
                        " 0.00000 0.00000 1.00000\r\n"
                        " 0.01000 0.50000 0.90000\r\n"
                        "\r\n"),
              std::string::npos);
}

TEST_F(ParWriter, MaleRowsNeedAsManyMaleRowsAsClasses)
{
    locus_table t = affection_and_marker(-1);
    // One male row for two classes: the writer then leaves out male rows altogether, even the one
    // that exists, and the two class rows follow each other directly.
    t.loci[0].male_class_count = 1;
    std::string base = "run";
    std::vector<std::string> names{"AFF", "DXS1"};
    write_par(t, base, names);
    EXPECT_NE(read_file("run.PAR").find(" 0.00000 0.00000 1.00000\r\n"
                                        " 0.01000 0.50000 0.90000\r\n"
                                        "\r\n"),
              std::string::npos);
}

// One block per locus type, each byte for byte.
TEST_F(ParWriter, BlocksOfEveryLocusType)
{
    struct block_case {
        const char* what;
        locus l;
        std::string block;
    };
    // The expected blocks leave out the common header, which is put in front of each one in the
    // loop below.
    std::vector<block_case> cases;

    locus q;
    set_alleles(q, {0.5, 0.5});
    q.type = quantitative;
    q.means = {1.0, 2.0, 3.5}; // written in the slot order 0, 2, 1
    q.variance = 0.25;
    q.het_multiplier = 1.0;
    cases.push_back({"quantitative", q,
                     " 0 2  << quantitative, #alleles [   Q]\r\n"
                     " 5.000000E-01   5.000000E-01  << gene freqs\r\n"
                     " 1 << number of quantitative variables\r\n"
                     " 1.00000 3.50000 2.00000 << means\r\n"
                     " 0.25000 << variance\r\n"
                     " 1.00000 << multiplier for heterozygote variance\r\n"
                     "\r\n"});

    // Without codes the writer makes up one factor per allele, so three alleles give three rows
    // with a single 1 on the diagonal.
    locus unit_rows;
    set_alleles(unit_rows, {0.2, 0.3, 0.5});
    unit_rows.type = binary_factors;
    cases.push_back({"binary factors without codes", unit_rows,
                     " 2 3  << binary factors, #alleles [   Q]\r\n"
                     " 2.000000E-01   3.000000E-01   5.000000E-01  << gene freqs\r\n"
                     " 3  << number of binary factors\r\n"
                     "1 0 0\r\n"
                     "0 1 0\r\n"
                     "0 0 1\r\n"
                     "\r\n"});

    // With codes, the number of factors is the code length and not the allele count: three alleles
    // with codes of two characters give 2 factors, and "10" is written as "1 0".
    locus coded;
    set_alleles(coded, {0.2, 0.3, 0.5}, {"11", "10", "01"});
    coded.type = binary_factors;
    cases.push_back({"binary factors with codes", coded,
                     " 2 3  << binary factors, #alleles [   Q]\r\n"
                     " 2.000000E-01   3.000000E-01   5.000000E-01  << gene freqs\r\n"
                     " 2  << number of binary factors\r\n"
                     "1 1\r\n"
                     "1 0\r\n"
                     "0 1\r\n"
                     "\r\n"});

    locus numbered;
    set_alleles(numbered, {1.0});
    cases.push_back({"numbered alleles", numbered,
                     " 3 1  << numbered alleles, #alleles [   Q]\r\n"
                     " 1.000000E+00  << gene freqs\r\n"
                     "\r\n"});

    // A type the writer does not know keeps its number, 7, on the first line but is otherwise laid
    // out as numbered alleles.
    locus odd_type;
    set_alleles(odd_type, {1.0});
    odd_type.type = 7;
    cases.push_back({"an unknown type", odd_type,
                     " 7 1  << numbered alleles, #alleles [   Q]\r\n"
                     " 1.000000E+00  << gene freqs\r\n"
                     "\r\n"});

    const std::string header1 =
        " 1   0   0   1  << no loci, risk locus, sexlinked(if 1)\r\n"
        " 0  0.0  0.0  0  << mut locus, mut rate, haplotype freq(if 1)\r\n"
        " 1 << order of loci\r\n"
        "\r\n";
    // Each round writes one.PAR again, so the exact comparison also shows that nothing of the
    // previous, possibly longer, file remains.
    for (block_case& c : cases) {
        SCOPED_TRACE(c.what);
        locus_table t;
        t.locus_count = 1;
        t.loci[0] = c.l;
        t.loci[0].locus_name = "Q";
        std::string base = "one";
        std::vector<std::string> names{"Q"};
        EXPECT_EQ(write_par(t, base, names), 0);
        EXPECT_EQ(read_file("one.PAR"), header1 + c.block);
    }
}

TEST_F(ParWriter, BaseNameLosesEverythingFromTheFirstStopOfItsLastComponent)
{
    // The folders must exist, because "data.old/sub/../fam" is resolved through sub when the file
    // is opened. The stops in data.old and in ".." belong to folders and must not cut the name.
    std::filesystem::create_directories("data.old/sub");
    struct {
        const char* base;
        const char* file;
    } cases[] = {
        {"run.ped", "run.PAR"},
        {"run.ped.old", "run.PAR"},
        {"run", "run.PAR"},
        {"./run.ped", "./run.PAR"},
        {"data.old/sub/../fam", "data.old/sub/../fam.PAR"},
        {"data.old/fam.x.y", "data.old/fam.PAR"},
    };
    locus_table t = affection_and_marker(0);
    std::vector<std::string> names{"AFF"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // A fresh copy for each case, since write_par overwrites its argument with the file name.
        std::string base = c.base;
        write_par(t, base, names);
        EXPECT_EQ(base, c.file);
        EXPECT_TRUE(std::filesystem::exists(c.file));
    }
    std::filesystem::create_directories("deeper");
    // From one folder down, "../up.ped" lands back in the test's own folder, which is checked
    // through the full path in dir.
    std::filesystem::current_path("deeper");
    std::string base = "../up.ped";
    write_par(t, base, names);
    EXPECT_EQ(base, "../up.PAR");
    EXPECT_TRUE(std::filesystem::exists(dir / "up.PAR"));
}

TEST_F(ParWriter, UnknownNamesAreAllReportedAndLeaveAnExistingFileAlone)
{
    // The old content shows that names are looked up before the file is opened, as opening it for
    // writing would empty it.
    write_file("run.PAR", "keep me");
    locus_table t = affection_and_marker(0);
    std::string base = "run.ped";
    // Names are matched exactly: case counts, and the empty name is no locus.
    std::vector<std::string> names{"XX", "AFF", "aff", ""};
    EXPECT_EQ(write_par(t, base, names), 0);
    EXPECT_EQ(reporter.last_code(), 1);
    // These messages end without a line break, so the three run together. AFF is missing from the
    // text because it was found.
    EXPECT_EQ(messages(), "Unknown locus XXUnknown locus affUnknown locus ");
    EXPECT_EQ(read_file("run.PAR"), "keep me");
}

TEST_F(ParWriter, LociBeyondTheCountInUseAreNotFound)
{
    locus_table t = affection_and_marker(0);
    // DXS1 is still stored in slot 1, but the search must stop at locus_count.
    t.locus_count = 1;
    std::string base = "run";
    std::vector<std::string> names{"DXS1"};
    EXPECT_EQ(write_par(t, base, names), 0);
    EXPECT_EQ(messages(), "Unknown locus DXS1");
    EXPECT_FALSE(std::filesystem::exists("run.PAR"));
}

TEST_F(ParWriter, EarlierReportStopsTheWriterBeforeTheFileIsMade)
{
    // A report already pending makes the writer return 0 at once, even though the table and names
    // are good.
    reporter.report(report_code::bad_locus_entry, "earlier");
    locus_table t = affection_and_marker(0);
    std::string base = "run";
    std::vector<std::string> names{"AFF", "DXS1"};
    EXPECT_EQ(write_par(t, base, names), 0);
    EXPECT_FALSE(std::filesystem::exists("run.PAR"));
}

TEST_F(ParWriter, SingleNameDecidesSexLinkAndResult)
{
    // With two or more names the second one decides the sex link and the result; with a single
    // name that one does.
    locus_table t = affection_and_marker(-1);
    std::string base = "one";
    std::vector<std::string> names{"DXS1"};
    EXPECT_EQ(write_par(t, base, names), -1);
    EXPECT_EQ(read_file("one.PAR"),
              " 1   0   1   1  << no loci, risk locus, sexlinked(if 1)\r\n"
              " 0  0.0  0.0  0  << mut locus, mut rate, haplotype freq(if 1)\r\n"
              " 1 << order of loci\r\n"
              "\r\n" +
                  marker_block);
}

TEST_F(ParWriter, NoNamesGiveTheHeaderOfNoLoci)
{
    // An empty list is not an error: the file is made, the order line has no numbers, and the
    // result is 0 with no report.
    locus_table t = affection_and_marker(-1);
    std::string base = "none";
    EXPECT_EQ(write_par(t, base, {}), 0);
    EXPECT_EQ(read_file("none.PAR"),
              " 0   0   0   1  << no loci, risk locus, sexlinked(if 1)\r\n"
              " 0  0.0  0.0  0  << mut locus, mut rate, haplotype freq(if 1)\r\n"
              " << order of loci\r\n"
              "\r\n");
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(ParWriter, ALocusMayBeNamedTwiceAndTheSecondNameDecides)
{
    locus_table t = affection_and_marker(-1);
    std::string base = "two";
    std::vector<std::string> names{"DXS1", "AFF", "DXS1"};
    EXPECT_EQ(write_par(t, base, names), 0); // AFF is on chromosome 0
    std::string text = read_file("two.PAR");
    EXPECT_EQ(text.substr(0, text.find("\r\n")), " 3   0   0   1  << no loci, risk locus, sexlinked(if 1)");
    // The order line counts positions in the list of names, not slots in the table, so a locus
    // named twice gets two numbers and two blocks. DXS1 comes first here although it is in slot 1.
    EXPECT_NE(text.find(" 1 2 3 << order of loci\r\n\r\n" + marker_block), std::string::npos);
}

TEST_F(ParWriter, FileThatCannotBeCreatedIsReported)
{
    locus_table t = affection_and_marker(0);
    // The folder does not exist and the writer does not create it. The message shows the name
    // after .PAR has replaced .ped.
    std::string base = "missing/run.ped";
    std::vector<std::string> names{"AFF", "DXS1"};
    EXPECT_EQ(write_par(t, base, names), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(messages(), "Could not open file missing/run.PAR\n");
}

TEST_F(ParWriter, FailedWriteIsReported)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Opening /dev/full succeeds but writing to it fails for lack of space, which reaches the
    // write error and not the open error. The link has the name that write_par derives from
    // "full"; removing the test folder deletes only the link.
    std::filesystem::create_symlink("/dev/full", "full.PAR");
    locus_table t = affection_and_marker(0);
    std::string base = "full";
    std::vector<std::string> names{"AFF", "DXS1"};
    EXPECT_EQ(write_par(t, base, names), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(messages(), "Could not write file full.PAR: No space left on device\n");
}

// Rows of unequal length would be misread by the analysis programs.
TEST_F(ParWriter, BinaryCodesOfUnequalLengthAreRefused)
{
    locus_table t;
    t.locus_count = 2;
    set_alleles(t.loci[0], {0.5, 0.5}, {"10", "1"});
    // An empty code beside a filled one counts as unequal length. Unit rows are the fallback only
    // for a locus with no codes at all.
    set_alleles(t.loci[1], {0.5, 0.5}, {"", "01"});
    for (locus& l : t.loci)
        l.type = binary_factors;
    t.loci[0].locus_name = "B1";
    t.loci[1].locus_name = "B2";
    write_file("bin.PAR", "old");
    std::string base = "bin";
    std::vector<std::string> names{"B1", "B2"};
    EXPECT_EQ(write_par(t, base, names), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    // Both loci are reported before the writer gives up, and the check comes before the file is
    // opened, so the old bin.PAR survives.
    EXPECT_EQ(messages(),
              "Binary factor codes of locus B1 are not all of one length\n"
              "Binary factor codes of locus B2 are not all of one length\n");
    EXPECT_EQ(read_file("bin.PAR"), "old");
}

} // namespace
