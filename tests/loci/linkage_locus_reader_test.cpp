/*
 * Checks the reader that turns blocks of numeric parameter text into a locus, and the conversion
 * of such text into library entries. A test puts its text in a temporary file, reads one block per
 * call into a locus with room for 20 alleles and 20 classes, and compares the fields. One test
 * reads fixture files through this reader and through the library reader in step and compares the
 * two loci. Reports collect in one shared string and in the global reporter's last code, so a test
 * that checks several failures clears both between them.
 */
#include "loci/linkage_locus_reader.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "loci/locus.h"
#include "loci/locus_import.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/numbers.h"
#include "tests/reporter_capture.h"

namespace {

// At namespace scope because its address is a template argument of append_to, which needs an
// object with static storage.
std::string messages;

std::string fixture(const char* name)
{
    return std::string(LINKAGE_TEST_DATA) + "/fixtures/locimport/" + name;
}

class LinkageLocusReader : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this lasts for exactly one test.
    test_reports::reporting reports_{test_reports::append_to<&messages>};
    void SetUp() override { messages.clear(); }

    // The rewind makes the reader start at the first byte. The name "in.dat" is what reports later
    // show in front of the line number. A handle that already has a file may be given a new one
    // this way.
    void open_text(file_handle& file, const std::string& text)
    {
        std::FILE* f = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        file.attach(f, "in.dat");
    }
};

TEST_F(LinkageLocusReader, ReadsBlocksUntilTheFileEnds)
{
    file_handle file;
    // The empty line and the line that starts with "<<" are passed over, so "3 12" is the header:
    // type 3 with 12 alleles. The second block is binary and follows directly, so the first read
    // must stop right after its frequencies.
    open_text(file,
              "\n<< comment\n3 12\n"
              "0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.05 0.05 0.1\n"
              "2 2\n0.5 0.5\n3\n1 0 1\n101\n");
    locus l(20, 20);
    ASSERT_EQ(read_linkage_locus(file, false, l), 1);
    EXPECT_EQ(l.type, numbered_alleles);
    ASSERT_EQ(l.allele_count, 12);
    std::string names;
    for (int16_t i = 0; i < 12; ++i)
        names += l.alleles()[i].name;
    // Generated names are one character each: 1 to 9, then a, b and c for the tenth to twelfth
    // allele.
    EXPECT_EQ(names, "123456789abc");
    EXPECT_EQ(l.alleles()[11].frequency, 0.1);

    // The same locus is used again, so nothing of the 12 alleles may survive. The codes "1 0 1"
    // and "101" come out alike: blanks between the digits do not matter.
    ASSERT_EQ(read_linkage_locus(file, false, l), 1);
    EXPECT_EQ(l.type, binary_factors);
    EXPECT_EQ(l.allele_count, 2);
    EXPECT_EQ(l.alleles()[0].code, "101");
    EXPECT_EQ(l.alleles()[1].code, "101");
    EXPECT_EQ(l.description, "");
    EXPECT_EQ(l.chromosome, 0);

    // An end of file between blocks returns 0 without a report, unlike one inside a block.
    EXPECT_EQ(read_linkage_locus(file, false, l), 0);
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(LinkageLocusReader, AffectionMaleRowsComeFromTheFileOnlyWhenSexLinked)
{
    // With sex linkage each class takes two lines: three penetrances, then two male ones. So "0
    // 0.5 1" pairs with "0.25 0.75", and "0.1 0.2 0.3" with "0.4 0.6".
    const std::string block = "1 2\n0.9 0.1\n2\n0 0.5 1\n0.25 0.75\n0.1 0.2 0.3\n0.4 0.6\n";
    file_handle file;
    locus l(20, 20);
    open_text(file, block);
    ASSERT_EQ(read_linkage_locus(file, true, l), 1);
    ASSERT_EQ(l.class_count, 2);
    // The male rows are filled, yet their count stays 0. Code that uses an imported locus has to
    // go by class_count.
    EXPECT_EQ(l.male_class_count, 0);
    EXPECT_EQ(l.penetrances()[1], (locus::penetrance_row{0.1, 0.2, 0.3}));
    EXPECT_EQ(l.male_penetrances()[0], (locus::male_penetrance_row{0.25, 0.75}));
    EXPECT_EQ(l.male_penetrances()[1], (locus::male_penetrance_row{0.4, 0.6}));

    open_text(file, "1 2\n0.9 0.1\n2\n0 0.5 1\n0.1 0.2 0.3\n");
    ASSERT_EQ(read_linkage_locus(file, false, l), 1);
    // Without sex linkage a male row is made from the first and third penetrance: 0.1 0.2 0.3
    // gives 0.1 0.3.
    EXPECT_EQ(l.male_penetrances()[0], (locus::male_penetrance_row{0, 1}));
    EXPECT_EQ(l.male_penetrances()[1], (locus::male_penetrance_row{0.1, 0.3}));
}

TEST_F(LinkageLocusReader, QuantitativeMeansGoToSlotsZeroTwoOne)
{
    file_handle file;
    open_text(file, "0 2\n0.4 0.6\n1\n10 20 30\n2.5\n1.5\n");
    locus l(20, 20);
    ASSERT_EQ(read_linkage_locus(file, false, l), 1);
    EXPECT_EQ(l.type, quantitative);
    // The file has 10 20 30; the second and third number change places on the way in.
    EXPECT_EQ(l.means, (std::array<double, 3>{10, 30, 20}));
    EXPECT_EQ(l.variance, 2.5);
    EXPECT_EQ(l.het_multiplier, 1.5);
    EXPECT_EQ(l.alleles()[0].name, "");
}

TEST_F(LinkageLocusReader, FaultsAreReportedAndReadAsFailed)
{
    // One block that must fail, with the report it must cause. Code 3 is a file that ends too
    // early, 4 a number that is missing or unreadable, and 5 a count the reader does not accept.
    struct fault {
        const char* block;
        bool sex_linked;
        int16_t code;
        const char* message;
    };
    // The faults sit at successive points of a block, for each type in turn. Counts are tried one
    // past their limit: 21 alleles, 21 classes, 22 factors. Where a message has a position, it is
    // the line of the count, such as in.dat:3 for the third line.
    const fault faults[] = {
        {"3 2\n", false, 3, "Unexpected end of file reached"},
        {"3 2\n0.5\n", false, 4, "Not enough allele freqs"},
        {"3 21\n", false, 5, "in.dat:1: Can only deal with 20 alleles per locus\n"},
        {"0 3\n0.2 0.3 0.5\n", false, 5, "in.dat:1: Can only deal with 2 alleles per quantitative locus\n"},
        {"0 2\n0.5 0.5\n0\n", false, 5, "Can only deal with one quantitative variable per locus"},
        {"0 2\n0.5 0.5\n1\n1 2 x\n", false, 4, "Not enough means"},
        {"0 2\n0.5 0.5\n1\n1 2 3\nx\n", false, 4, "Missing variance"},
        {"0 2\n0.5 0.5\n1\n1 2 3\n1\n", false, 3, "Unexpected end of file reached"},
        {"0 2\n0.5 0.5\n1\n1 2 3\n1\nx\n", false, 4, "Missing variance multiplier"},
        {"1 2\n0.5 0.5\nx\n", false, 4, "Missing number of liability classes"},
        {"1 2\n0.5 0.5\n21\n", false, 5, "in.dat:3: Can only deal with 20 liability classes per locus\n"},
        {"1 2\n0.5 0.5\n1\n0 1\n", false, 4, "Not enough penetrances"},
        {"1 2\n0.5 0.5\n1\n0 0 1\n", true, 3, "Unexpected end of file reached"},
        {"1 2\n0.5 0.5\n1\n0 0 1\n1\n", true, 4, "Not enough male penetrances"},
        {"2 2\n0.5 0.5\n\n", false, 4, "Missing number of binary factors"},
        {"2 2\n0.5 0.5\n22\n", false, 5, "in.dat:3: Can only deal with 21 binary factors per locus\n"},
        {"2 2\n0.5 0.5\n2\n1 0\n1\n", false, 4, "Not enough binary codes"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.block);
        messages.clear();
        // The last code stays until it is cleared, so without this a case could pass on the code
        // of the case before it.
        reporter.clear_last_code();
        file_handle file;
        open_text(file, f.block);
        locus l(20, 20);
        EXPECT_EQ(read_linkage_block(file, f.sex_linked, l), linkage_block::failed);
        EXPECT_EQ(reporter.last_code(), f.code);
        EXPECT_EQ(messages, f.message);
        // Nothing past a table's capacity.
        EXPECT_LE(l.allele_count, l.allele_capacity());
        EXPECT_LE(l.class_count, l.class_capacity());
    }
}

// What locimport writes reads back through the library reader as the locus
// it read, apart from the generated name and the male row count.
TEST_F(LinkageLocusReader, ImportedLociReadBackFromTheLibrary)
{
    struct pair {
        const char* parameters;
        const char* library;
        bool sex_linked;
    };
    // Each library file holds the entries expected from the parameter file beside it, in the same
    // order.
    const pair pairs[] = {
        {"all-types.dat", "all-types.lib", false},
        {"sex-linked.dat", "sex-linked.lib", true},
        {"limits.dat", "limits.lib", false},
    };
    for (const pair& p : pairs) {
        SCOPED_TRACE(p.parameters);
        file_handle parameters, library;
        ASSERT_TRUE(parameters.open(fixture(p.parameters), "r"));
        ASSERT_TRUE(library.open(fixture(p.library), "r"));
        std::string header;
        parameters.read_line(header);
        // The first header line starts with the number of loci. The two lines read after it are
        // only skipped.
        int declared = decimal_value(header);
        parameters.read_line(header);
        parameters.read_line(header);
        // The import reader needs a locus with room in its tables, while the library reader sizes
        // them itself and can start from an empty one.
        locus imported(20, 20), stored;
        int blocks = 0;
        for (; blocks < declared; ++blocks) {
            ASSERT_EQ(read_linkage_locus(parameters, p.sex_linked, imported), 1);
            // A failed read ends the test here, since from then on the two files would be out of
            // step and each later comparison would mislead.
            ASSERT_EQ(stored.input(library), 1) << "entry " << blocks;
            EXPECT_EQ(stored.type, imported.type);
            ASSERT_EQ(stored.allele_count, imported.allele_count);
            for (int16_t i = 0; i < imported.allele_count; ++i) {
                EXPECT_EQ(stored.alleles()[i].frequency, imported.alleles()[i].frequency);
                // Library lines of these two types carry a frequency but no allele name, so there
                // is nothing to compare.
                if (imported.type != affection && imported.type != quantitative) {
                    EXPECT_EQ(stored.alleles()[i].name, imported.alleles()[i].name);
                }
                EXPECT_EQ(stored.alleles()[i].code, imported.alleles()[i].code);
            }
            ASSERT_EQ(stored.class_count, imported.class_count);
            for (int16_t i = 0; i < imported.class_count; ++i) {
                EXPECT_EQ(stored.penetrances()[i], imported.penetrances()[i]);
                // Runs to class_count because the import leaves the male count at 0.
                EXPECT_EQ(stored.male_penetrances()[i], imported.male_penetrances()[i]);
            }
            EXPECT_EQ(stored.means, imported.means);
            EXPECT_EQ(stored.variance, imported.variance);
            EXPECT_EQ(stored.het_multiplier, imported.het_multiplier);
        }
        // Guards against a header count of 0 or 1, with which the loop would prove little.
        EXPECT_GT(blocks, 1);
        // The library must run out exactly when the declared blocks do.
        EXPECT_EQ(stored.input(library), 0);
        EXPECT_EQ(reporter.last_code(), 0);
    }
}

TEST_F(LinkageLocusReader, ConvertStopsAtTheFirstFaultWhenTheReporterGoesOn)
{
    file_handle in, out;
    // Three header lines declare 3 loci. The second block has x for its frequency, while the third
    // is good and would be written if the conversion went on after the fault.
    open_text(in, "3 0 0\n0\n1 2 3\n3 1\n1.0\n3 1\nx\n3 1\n1.0\n");
    std::FILE* written = std::tmpfile();
    out.attach(written, "out.lib");
    EXPECT_EQ(convert_loci(in, out, 1), 0);
    EXPECT_EQ(reporter.last_code(), 4);
    EXPECT_EQ(messages, "Not enough allele freqs");
    std::fflush(written);
    // Only the entry of the first block is in the output: 14 bytes, with the generated name L001.
    EXPECT_EQ(std::ftell(written), static_cast<long>(std::string("L001 \n1 1  \n\r\n").size()));

    messages.clear();
    // The header promises one locus but no block follows. The reader alone would take this for a
    // normal end, so the conversion reports it.
    open_text(in, "1 0\n0\n1\n");
    EXPECT_EQ(convert_loci(in, out, 1), 0);
    EXPECT_EQ(messages, "Problem reading in.dat");
}

} // namespace
