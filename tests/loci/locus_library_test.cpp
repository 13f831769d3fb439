/*
 * Checks the text form of the locus library: output writes one entry and input reads one. Tests
 * put library text in a temporary file and call input repeatedly on the same handle, where each
 * call goes on from the point the last one reached. A result of 1 means an entry was read; 0 means
 * either the end or an entry that failed, and the reporter's last code tells which. The builder
 * functions make the loci that are written out and compared with what comes back.
 */
#include "loci/locus.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

namespace {

// Its address is a template argument of append_to, so it has to have static storage.
std::string messages;

class LocusLibrary : public ::testing::Test {
protected:
    test_reports::reporting reports_{test_reports::append_to<&messages>};
    void SetUp() override { messages.clear(); }

    // A handle on a temporary file that holds `text`, positioned at its start.
    void open_text(const std::string& text)
    {
        std::FILE* f = std::tmpfile();
        // ASSERT macros return from the function they stand in, which is why this one returns
        // void. A failure leaves open_text only, not the test that called it.
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        file.attach(f, "library");
    }

    // Returns the exact bytes that output writes, with any carriage returns. The const_cast lets
    // tests pass const loci to output.
    std::string written(const locus& l)
    {
        std::FILE* f = std::tmpfile();
        file_handle out;
        out.attach(f, "out");
        const_cast<locus&>(l).output(out);
        // The position right after writing is the length of the entry, so it has to be taken
        // before the rewind.
        std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        text.resize(std::fread(text.data(), 1, text.size(), f));
        return text;
    }

    // A member, so that a test can open several texts in turn and successive reads share one
    // position.
    file_handle file;
};

// Builders of the loci the tests write and read.
allele make_allele(double frequency, std::string name = "", std::string code = "",
                   std::optional<std::string> comment = std::nullopt)
{
    // In the record the comment comes before the code, while the parameters have the code first
    // because more callers need it without a comment.
    return allele{frequency, std::move(name), std::move(comment), std::move(code)};
}

// Builds a locus as input would leave it, with tables exactly as large as the counts, so that a
// read locus can be compared with it directly.
locus make_locus(int16_t type, std::string name, std::string description, std::vector<allele> alleles,
                 std::vector<locus::penetrance_row> classes = {},
                 std::vector<locus::male_penetrance_row> males = {})
{
    locus l(static_cast<int16_t>(alleles.size()), static_cast<int16_t>(classes.size()));
    l.type = type;
    l.locus_name = std::move(name);
    l.description = std::move(description);
    l.allele_count = static_cast<int16_t>(alleles.size());
    for (std::size_t i = 0; i < alleles.size(); ++i)
        l.alleles()[i] = alleles[i];
    l.class_count = l.male_class_count = static_cast<int16_t>(classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        l.penetrances()[i] = classes[i];
        // A class without a male row of its own gets the first and third penetrance, as input
        // does: {0, 0.5, 1} gives {0, 1}.
        l.male_penetrances()[i] =
            i < males.size() ? males[i] : locus::male_penetrance_row{classes[i][0], classes[i][2]};
    }
    return l;
}

void expect_same(const locus& got, const locus& want)
{
    EXPECT_EQ(got.locus_name, want.locus_name);
    EXPECT_EQ(got.description, want.description);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.condense, want.condense);
    EXPECT_EQ(got.chromosome, want.chromosome);
    EXPECT_EQ(got.means, want.means);
    EXPECT_EQ(got.variance, want.variance);
    EXPECT_EQ(got.het_multiplier, want.het_multiplier);
    // Has to stop on a difference, because the loop below indexes both tables up to the wanted
    // count. The same holds for the classes.
    ASSERT_EQ(got.allele_count, want.allele_count);
    for (int16_t i = 0; i < want.allele_count; ++i)
        EXPECT_EQ(got.alleles()[i], want.alleles()[i]) << "allele " << i;
    ASSERT_EQ(got.class_count, want.class_count);
    EXPECT_EQ(got.male_class_count, want.class_count);
    for (int16_t i = 0; i < want.class_count; ++i) {
        EXPECT_EQ(got.penetrances()[i], want.penetrances()[i]) << "class " << i;
        EXPECT_EQ(got.male_penetrances()[i], want.male_penetrances()[i]) << "class " << i;
    }
}

// Makes alleles named 1 to 9 and a to k, so n may be at most 20. The frequencies are multiples of
// 1/64, which a double holds exactly, so they can be compared with ==; they need not add up to 1.
std::vector<allele> numbered(int n)
{
    std::vector<allele> a;
    for (int i = 0; i < n; ++i)
        a.push_back(make_allele(1.0 / 64 * (i + 1), std::string(1, "123456789abcdefghijk"[i])));
    return a;
}

// Alleles without names, as affection and quantitative entries have them, with frequencies 0.01,
// 0.02 and so on.
std::vector<allele> frequencies(int n)
{
    std::vector<allele> a;
    for (int i = 0; i < n; ++i)
        a.push_back(make_allele((i + 1) / 100.0));
    return a;
}

// The number must agree with the C word in the description, because input derives it from there
// and the library has no other place for it: C7q31 gives 7, CXp21 gives -1.
locus on_chromosome(int16_t chromosome, locus l)
{
    l.chromosome = chromosome;
    return l;
}

locus condensed(locus l)
{
    l.condense = 1;
    return l;
}

// All five numbers have an exact binary form, and the three means differ, so an exchange of slots
// would show.
locus with_means(locus l)
{
    l.means = {1.5, 2.5, 3.25};
    l.variance = 0.75;
    l.het_multiplier = 2;
    return l;
}

TEST_F(LocusLibrary, EveryTypeReadsBackAsWritten)
{
    // Covers the limits as well as the types: an entry without alleles, codes of 21 digits, 20
    // alleles, a description of 80 characters, an empty description, and a comment with two blanks
    // in a row. A3 has male rows that do not follow from its penetrances, so they must be written
    // and read as such.
    std::vector<locus> loci = {
        on_chromosome(7, make_locus(numbered_alleles, "D7S1", "C7q31 example",
                                    {make_allele(0.4, "1"),
                                     make_allele(0.6, "2", "", "a comment with  two blanks")})),
        make_locus(numbered_alleles, "N0", "", {}),
        on_chromosome(12, make_locus(numbered_alleles, "N12", "C12p21 twelve alleles", numbered(12))),
        on_chromosome(-1, condensed(make_locus(numbered_alleles, "CN", "CXp21 condensed", numbered(3)))),
        make_locus(binary_factors, "B101", "three factors",
                   {make_allele(0.25, "1", "101", "first"), make_allele(0.25, "2", "011"),
                    make_allele(0.5, "3", "000", "last one")}),
        make_locus(binary_factors, "B21", "twenty-one factors",
                   {make_allele(0.5, "1", std::string(21, '1')),
                    make_allele(0.5, "2", std::string(20, '0') + "1")}),
        make_locus(affection, "A1", "", frequencies(2), {{0, 0, 1}}),
        on_chromosome(1,
                      make_locus(affection, "A3", "C1q21 three classes", frequencies(2),
                                 {{1, 0.14, 0}, {0, 0.86, 0}, {1, 0, 0}}, {{0.5, 0.25}, {0.125, 0.0625}, {1, 1}})),
        make_locus(affection, "A20", "twenty alleles", frequencies(20), {{0, 0.5, 1}, {0.25, 0.5, 0.75}}),
        condensed(make_locus(affection, "AC", "", frequencies(2), {{0, 0, 1}})),
        on_chromosome(3, with_means(make_locus(quantitative, "QT", "C3p12 height", frequencies(2)))),
        with_means(make_locus(quantitative, "QT2", std::string(80, 'q'), frequencies(2))),
    };
    // All entries go into one text and are read back with one handle. An entry that reads a line
    // too many or too few therefore spoils the one after it.
    std::string library;
    for (const locus& l : loci)
        library += written(l);
    open_text(library);
    for (const locus& want : loci) {
        SCOPED_TRACE(want.locus_name);
        // Starts with room for 3 and 3, which is too much for some entries and too little for
        // others. After the read the capacities must equal the counts in both cases.
        locus got(3, 3);
        ASSERT_EQ(got.input(file), 1);
        expect_same(got, want);
        EXPECT_EQ(got.allele_capacity(), want.allele_count);
        EXPECT_EQ(got.class_capacity(), want.class_count);
    }
    locus after;
    EXPECT_EQ(after.input(file), 0);
    EXPECT_EQ(reporter.last_code(), 0);
    EXPECT_EQ(messages, "");
}

TEST_F(LocusLibrary, WriterBytes)
{
    locus d7 =
        make_locus(numbered_alleles, "D7S1", "C7q31 example", {make_allele(0.4, "1"), make_allele(0.6, "2")});
    // Name, code and comment are set apart by single blanks that are written even when the last
    // two are empty, hence the two blanks at the end of each line.
    EXPECT_EQ(written(d7), "D7S1 C7q31 example\n0.4 1  \n0.6 2  \n\r\n");

    locus a1 =
        make_locus(affection, "A1", "", {make_allele(0.999), make_allele(0.001)}, {{0, 0.5, 1}}, {{0.25, 0.75}});
    // The male line and the closing blank line end with a carriage return and line feed, the other
    // lines with a line feed only.
    EXPECT_EQ(written(a1), "A1 \n0.999\n0.001\n0 0.5 1\n0.25 0.75\r\n\r\n");

    locus q = with_means(make_locus(quantitative, "Q1", "C2", frequencies(2)));
    // The means are held as 1.5, 2.5, 3.25 and written as 1.5 3.25 2.5, so input's exchange of the
    // last two restores them. The final line has the variance and the multiplier.
    EXPECT_EQ(written(q), "Q1 Q C2\n0.01\n0.02\n1.5 3.25 2.5\n0.75 2\n\r\n");

    locus b = condensed(make_locus(binary_factors, "B1", "x", {make_allele(1, "1", "10", "c")}));
    // The keyword goes between name and description. The type itself has no word here: a reader
    // sees it from the code 10 after the allele name.
    EXPECT_EQ(written(b), "B1 CONDENSE x\n1 1 10 c\n\r\n");
}

TEST_F(LocusLibrary, HeaderKeywordsAndChromosomeWords)
{
    struct header_case {
        const char* line;
        const char* name;
        const char* description;
        int16_t type;
        uint8_t condense;
        int16_t chromosome;
    };
    // A name takes at most 4 characters, so D7S123 leaves "23 rest" as description. Only one
    // keyword is taken, in either case and as a whole word: after Q, CONDENSE is plain
    // description, and QT is no keyword. The chromosome is read from a C at the start of the
    // description: X gives -1, at most 4 digits count (C123456 gives 1234), and anything else
    // gives 0. A tab separates words as a blank does.
    const header_case cases[] = {
        {"L001 q C12p21 text", "L001", "C12p21 text", quantitative, 0, 12},
        {"L002 Cattle", "L002", "Cattle", numbered_alleles, 0, 0},
        {"L003 condense cxq28", "L003", "cxq28", numbered_alleles, 1, -1},
        {"L004   Q   ", "L004", "", quantitative, 0, 0},
        {"L005 Q CONDENSE C7", "L005", "CONDENSE C7", quantitative, 0, 0},
        {"L006 QT C7", "L006", "QT C7", numbered_alleles, 0, 0},
        {"D7S123 rest", "D7S1", "23 rest", numbered_alleles, 0, 0},
        {"  N1", "N1", "", numbered_alleles, 0, 0},
        {"N2 C123456 long", "N2", "C123456 long", numbered_alleles, 0, 1234},
        {"N3 C-5", "N3", "C-5", numbered_alleles, 0, 0},
        {"N4\tC9q\tdesc with\ttabs", "N4", "C9q\tdesc with\ttabs", numbered_alleles, 0, 9},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.line);
        // The second line feed is the blank line that closes the entry, so each case has a header
        // and no alleles.
        open_text(std::string(c.line) + "\n\n");
        locus l;
        ASSERT_EQ(l.input(file), 1);
        EXPECT_EQ(l.locus_name, c.name);
        EXPECT_EQ(l.description, c.description);
        EXPECT_EQ(l.type, c.type);
        EXPECT_EQ(l.condense, c.condense);
        EXPECT_EQ(l.chromosome, c.chromosome);
    }
}

TEST_F(LocusLibrary, DescriptionIsCutAtEightyCharactersAndALongLineStaysOneLine)
{
    // Of the 300 characters 80 are kept. The other 220 must be dropped with their line; if they
    // were taken for a line of their own, the frequencies after them would be misread.
    std::string description(300, 'd');
    open_text("L1 Q " + description + "\n0.5\n0.5\n1 2 3\n4\n\r\nL2 next\n");
    locus l;
    ASSERT_EQ(l.input(file), 1);
    EXPECT_EQ(l.description, description.substr(0, 80));
    EXPECT_EQ(l.means, (std::array<double, 3>{1, 3, 2}));
    EXPECT_EQ(l.variance, 4);
    // The line "4" has a variance but no multiplier, which then is 1.
    EXPECT_EQ(l.het_multiplier, 1.0);
    ASSERT_EQ(l.input(file), 1);
    EXPECT_EQ(l.locus_name, "L2");
}

TEST_F(LocusLibrary, AlleleLines)
{
    // The first entry stays a numbered one because 1x1 is not made of binary digits alone and so
    // begins a comment. In the second entry 01 is a code, although its header speaks of comments
    // and bits.
    open_text(
        "N1\n"
        "0.5 twelve_chars 1x1 comment starts here\n"
        "0.25 a_name_of_more_than_twenty_characters\n"
        "0.25 3 " +
        std::string(100, 'c') +
        "\n"
        "\n"
        "B1 comment words that start with bits\n"
        "0.5 1  01 then text\n"
        "0.5 2  10\n"
        "\n");
    locus n;
    ASSERT_EQ(n.input(file), 1);
    EXPECT_EQ(n.type, numbered_alleles);
    ASSERT_EQ(n.allele_count, 3);
    // Names keep 11 characters. What is cut off is dropped and does not become the start of the
    // comment, as the second allele shows.
    EXPECT_EQ(n.alleles()[0].name, "twelve_char");
    EXPECT_EQ(n.alleles()[0].comment, "1x1 comment starts here");
    EXPECT_EQ(n.alleles()[1].name, "a_name_of_m");
    EXPECT_FALSE(n.alleles()[1].comment);
    // Comments keep 65 characters; 100 were given.
    EXPECT_EQ(n.alleles()[2].comment, std::string(65, 'c'));

    locus b;
    ASSERT_EQ(b.input(file), 1);
    EXPECT_EQ(b.type, binary_factors);
    EXPECT_EQ(b.alleles()[0].code, "01");
    EXPECT_EQ(b.alleles()[0].comment, "then text");
    EXPECT_EQ(b.alleles()[1].code, "10");
    EXPECT_FALSE(b.alleles()[1].comment);
}

TEST_F(LocusLibrary, CarriageReturnsBeforeLineFeedsAreDropped)
{
    // The last line is a carriage return alone, which has to count as blank and end the entry.
    open_text("A1 C2q\r\n0.9\r\n0.1\r\n0 0.5 1\r\n0.25 0.75\r\n\r\n");
    locus l;
    ASSERT_EQ(l.input(file), 1);
    EXPECT_EQ(l.description, "C2q");
    // No keyword says so: the line of three numbers after the two frequencies makes the entry an
    // affection locus.
    EXPECT_EQ(l.type, affection);
    ASSERT_EQ(l.class_count, 1);
    EXPECT_EQ(l.male_penetrances()[0], (locus::male_penetrance_row{0.25, 0.75}));
}

TEST_F(LocusLibrary, AffectionPenetranceLines)
{
    // Without male lines each male row is the first and third penetrance;
    // a line of three numbers stays a penetrance line although it looks
    // like an allele with a name.
    open_text(
        "A1\n0.9\n0.1\n0.1 0.2 0.3\n0.4 0.5 0.6\nnot numbers\n"
        "A2\n0.9\n0.1\n0.1 0.2 0.3 extra\n0.7 0.8\n0.9 1.0\n\n");
    // "not numbers" ends the first entry and is used up by it, as the next read begins at A2.
    locus a1;
    ASSERT_EQ(a1.input(file), 1);
    ASSERT_EQ(a1.class_count, 2);
    // The male count follows the classes even though the entry has no male line.
    EXPECT_EQ(a1.male_class_count, 2);
    EXPECT_EQ(a1.penetrances()[1], (locus::penetrance_row{0.4, 0.5, 0.6}));
    EXPECT_EQ(a1.male_penetrances()[1], (locus::male_penetrance_row{0.4, 0.6}));

    // Male lines overwrite rows from the first class on; a male line past the
    // classes is read but not counted.
    locus a2;
    // Text after the third penetrance is ignored. Then "0.7 0.8" goes to the only class and "0.9
    // 1.0" has no class left.
    ASSERT_EQ(a2.input(file), 1);
    ASSERT_EQ(a2.class_count, 1);
    EXPECT_EQ(a2.male_class_count, 1);
    EXPECT_EQ(a2.penetrances()[0], (locus::penetrance_row{0.1, 0.2, 0.3}));
    EXPECT_EQ(a2.male_penetrances()[0], (locus::male_penetrance_row{0.7, 0.8}));
    EXPECT_EQ(a2.input(file), 0);
}

TEST_F(LocusLibrary, EndAndBlankLinesBeforeAHeader)
{
    // The empty line, the line of blanks and the line that starts with a control character are all
    // passed over in search of a header. END then stops the read, so N1 is not found, and this is
    // no error.
    open_text("\n   \n\x01odd line\nEND\nN1\n0.5 1\n\n");
    locus l;
    EXPECT_EQ(l.input(file), 0);
    EXPECT_EQ(reporter.last_code(), 0);

    open_text("\n\nN1\n0.5 1\n\nEND\nN2\n0.5 1\n\n");
    ASSERT_EQ(l.input(file), 1);
    EXPECT_EQ(l.locus_name, "N1");
    // N2 stands after END and counts as outside the library.
    EXPECT_EQ(l.input(file), 0);
}

TEST_F(LocusLibrary, TwentyFirstAlleleLineIsLeftForTheNextRead)
{
    std::string text = "N1\n";
    // Entry N1 gets 21 allele lines, one more than a record holds.
    for (int i = 0; i < 21; ++i)
        text += "0.05 " + std::to_string(i + 1) + "\n";
    text += "\n";
    open_text(text);
    locus l;
    ASSERT_EQ(l.input(file), 1);
    EXPECT_EQ(l.allele_count, 20);
    ASSERT_EQ(l.input(file), 1);
    // The line "0.05 21" is now taken for a header: its first 4 characters are the name and the
    // rest is the description.
    EXPECT_EQ(l.locus_name, "0.05");
    EXPECT_EQ(l.description, "21");
}

TEST_F(LocusLibrary, EntriesTheRecordCannotHoldFailWithCodeThree)
{
    std::string too_many_classes = "A1\n0.5\n0.5\n";
    // One class above the limit of 20. The male lines after it check that the rest of a failed
    // entry is skipped as well.
    for (int i = 0; i < 21; ++i)
        too_many_classes += "0 0.5 1\n";
    too_many_classes += "0.1 0.2\n0.3 0.4\n\r\nN2 after\n0.5 1\n\n";
    struct failure_case {
        std::string text;
        std::string message;
    };
    // Each entry has one fault and is followed by the good entry N2. A binary entry needs a code
    // for every allele, all as long as the first and none above 21 digits; the first allele
    // without one ends the count, so codes 01 and 10 give "Only 2". In the number cases 1e309 is
    // too large for a double and becomes infinite. The position is the name given by open_text and
    // the line of the number.
    const failure_case cases[] = {
        {"B1\n0.3 1 01\n0.3 2 10\n0.4 3\n\nN2 after\n0.5 1\n\n", "Only 2 binary markers supplied for locus B1\n"},
        {"B1\n0.3 1 01\n0.3 2\n0.4 3\n\nN2 after\n0.5 1\n\n", "Only 1 binary marker supplied for locus B1\n"},
        {"B1\n0.5 1 01\n0.5 2 101\n\nN2 after\n0.5 1\n\n",
         "Binary code of allele 2 of locus B1 has 3 characters, expected 2\n"},
        {"B1\n0.5 1 " + std::string(22, '1') + " comment\n0.5 2 01\n\nN2 after\n0.5 1\n\n",
         "Binary code of allele 1 of locus B1 is longer than 21 characters\n"},
        {too_many_classes, "Locus A1 has more than 20 liability classes\n"},
        // Numbers that are not finite, wherever an entry holds numbers.
        {"N1\n1e309 1\n0.5 2\n\nN2 after\n0.5 1\n\n", "library:2: locus N1: the number 1e309 is not finite\n"},
        {"Q1 q\n0.5\n0.5\n1 inf 3\n1 1\n\nN2 after\n0.5 1\n\n",
         "library:4: locus Q1: the number inf is not finite\n"},
        {"Q1 q\n0.5\n0.5\n1 2 3\nnan\n\nN2 after\n0.5 1\n\n",
         "library:5: locus Q1: the number nan is not finite\n"},
        {"Q1 q\n0.5\n0.5\n1 2 3\n1 -inf\n\nN2 after\n0.5 1\n\n",
         "library:5: locus Q1: the number -inf is not finite\n"},
        {"A1\n0.5\n0.5\n0 NAN 1\n\nN2 after\n0.5 1\n\n", "library:4: locus A1: the number NAN is not finite\n"},
        {"A1\n0.5\n0.5\n0 0.5 1\ninf 1\n\nN2 after\n0.5 1\n\n",
         "library:5: locus A1: the number inf is not finite\n"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        // Both records of earlier reports are cleared, so the code and the text checked below come
        // from this entry alone.
        reporter.clear_last_code();
        open_text(c.text);
        locus l;
        EXPECT_EQ(l.input(file), 0);
        EXPECT_EQ(reporter.last_code(), 3);
        EXPECT_EQ(messages, c.message);
        // The whole entry was used up: the next read finds the next entry.
        reporter.clear_last_code();
        ASSERT_EQ(l.input(file), 1);
        EXPECT_EQ(l.locus_name, "N2");
    }
}

TEST_F(LocusLibrary, AnEarlierReportDoesNotFailALaterGoodRead)
{
    // Leaves a code in the reporter that input must not mistake for a failure of its own.
    reporter.report(report_code::bad_locus_entry, "before\n");
    open_text("N1\n0.5 1\n\n");
    locus l;
    EXPECT_EQ(l.input(file), 1);
}

} // namespace
