/*
 * Drives the question-and-answer part of the program from strings in memory and checks what it
 * asks, stores and refuses. run_dialogue sends the answers through an answer_reader into
 * read_test, and keeps the outcome, the screen text and the filled test_data for comparison.
 * Further tests call lods_from_counts, enter_family and answer_reader directly, because read_test
 * builds on them. The OpenStream fixture covers the choice of input and output files, using a
 * temporary directory that exists for the length of one test.
 */
#include "hetlod/dialogue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tests/hetlod/memory_stream.h"

namespace {

// The prompts are written out in full and compared for equality, so a changed blank or newline in
// the dialogue fails the tests that join them into a screen.
const std::string n_prompt = "\n Enter number of lod scores per family (0 to exit program) ---> ";
const std::string tables_prompt = "\nLod tables desired? (1=Yes, 0=No) ---> ";
const std::string family_prompt =
    "\nNew family? (2=yes, with no. of rec. and nonrec.;\n"
    " 1=yes, with lod scores; 0=no, carry out test) ---> ";
const std::string counts_prompt = "\nEnter number of recombinants and number of non-rec. ---> ";

struct dialogue_run {
    read_outcome outcome;
    std::string screen;
    test_data data;
};

// The name "answers" given to the reader comes back in its error messages, as in "answers:1:
// expected". The streams live only during the call, so the screen text is copied out before they
// go.
dialogue_run run_dialogue(const std::string& answers_text)
{
    input_text in(answers_text);
    output_text screen;
    answer_reader answers(in.stream(), "answers");
    dialogue_run run;
    run.outcome = read_test(answers, screen.stream(), run.data);
    run.screen = screen.text();
    return run;
}

TEST(ReadTest, AsksEveryQuestionOnTheScreenInOrderAndFillsTheTest)
{
    // The answers are 2 fractions with tables, θ = 0.1 and 0.25, one family with lods 1.5 and
    // -0.5, one with 1 recombinant and 3 non-recombinants, and 0 to carry out the test. The family
    // question therefore appears three times.
    const auto run = run_dialogue("2 1\n0.1 0.25\n1 1.5 -0.5\n2 1 3\n0\n");
    EXPECT_EQ(run.outcome.what, read_outcome::kind::test);
    EXPECT_EQ(run.screen, n_prompt + tables_prompt + "\nEnter 2 rec. fr. values:\n" + family_prompt +
                              "\nEnter 2 lod scores  --->  " + family_prompt + counts_prompt + family_prompt);
    const test_data& d = run.data;
    EXPECT_EQ(d.lod_count, 2);
    EXPECT_TRUE(d.want_tables);
    EXPECT_EQ(d.theta[0], 0.1);
    EXPECT_EQ(d.theta[1], 0.25);
    // θ = 0.5 is never asked for; it follows the entered fractions, and its sum stays 0.
    EXPECT_EQ(d.theta[2], 0.5);
    EXPECT_EQ(d.family_count, 2);
    double counted[2];
    lods_from_counts(1, 3, d, counted);
    EXPECT_EQ(d.lod_sum[0], 1.5 + counted[0]);
    EXPECT_EQ(d.lod_sum[1], -0.5 + counted[1]);
    EXPECT_EQ(d.lod_sum[2], 0.0);
    EXPECT_EQ(d.likelihood[0][0], std::pow(10.0, 1.5));
    EXPECT_EQ(d.likelihood[1][1], std::pow(10.0, counted[1]));
}

TEST(ReadTest, AnyNonZeroTableAnswerMeansYes)
{
    // Line breaks do not matter between answers. Here 1 is the number of lods, -7 the table
    // answer, 0.1 the fraction and 0 the end of the families.
    EXPECT_TRUE(run_dialogue("1 -7 0.1 0").data.want_tables);
    EXPECT_FALSE(run_dialogue("1 0 0.1 0").data.want_tables);
}

TEST(ReadTest, FamilyAnswersOtherThanZeroAndOneMeanCounts)
{
    for (const char* k : {"2", "3", "-1"}) {
        const auto run = run_dialogue(std::string("2 0 0 0.1 ") + k + " 1 9 0");
        ASSERT_EQ(run.outcome.what, read_outcome::kind::test) << k;
        EXPECT_NE(run.screen.find(counts_prompt), std::string::npos) << k;
        // After the family answer come 1 recombinant and 9 non-recombinants. A recombinant at θ =
        // 0 gives the fixed lod -90, which shows that the two numbers were taken as counts.
        EXPECT_EQ(run.data.lod_sum[0], -90.0) << k;
    }
}

TEST(ReadTest, TwentyLodScoresAreAcceptedAndTwentyOneAreNot)
{
    std::string twenty = "20 0";
    // The values run from 0.00 to 0.09 and then from 0.010 to 0.019, so they are not in ascending
    // order and the reader has to keep them as entered.
    for (int i = 0; i < 20; ++i)
        twenty += " 0.0" + std::to_string(i);
    const auto ok = run_dialogue(twenty + " 0");
    EXPECT_EQ(ok.outcome.what, read_outcome::kind::test);
    EXPECT_EQ(ok.data.theta[19], 0.019);
    EXPECT_EQ(ok.data.theta[20], 0.5);

    const auto refused = run_dialogue("21 0");
    EXPECT_EQ(refused.outcome.exit_code, 1);
    // Refused before the lod-table question.
    EXPECT_EQ(refused.screen, n_prompt);
}

// Gives the answers for one fraction, no tables and the wanted number of families with lod 0.5.
// The closing 0 is left out so that a caller can add either the end or another family.
std::string families(int count)
{
    std::string text = "1 0 0.1";
    for (int f = 0; f < count; ++f)
        text += " 1 0.5";
    return text;
}

TEST(ReadTest, FiftyFamiliesAreAcceptedAndAFiftyFirstEndsTheRunUnread)
{
    const auto fifty = run_dialogue(families(50) + " 0");
    EXPECT_EQ(fifty.outcome.what, read_outcome::kind::test);
    EXPECT_EQ(fifty.data.family_count, 50);
    EXPECT_DOUBLE_EQ(fifty.data.lod_sum[0], 25.0);

    // The streams are built here and not by run_dialogue, because the reader is needed afterwards
    // to see where reading stopped. The answer 1 for the new family has been consumed by then, its
    // lod 7.25 has not.
    input_text in(families(50) + " 1 7.25");
    output_text screen;
    answer_reader answers(in.stream(), "answers");
    test_data data;
    const read_outcome outcome = read_test(answers, screen.stream(), data);
    EXPECT_EQ(outcome.what, read_outcome::kind::error);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.message, "\nNumber of families too large!\n");
    // The data of the fifty-first family are still unread.
    double next = 0;
    EXPECT_EQ(answers.next_real(next), answer_reader::status::ok);
    EXPECT_EQ(next, 7.25);
}

struct ending {
    const char* answers;
    read_outcome::kind what;
    int code;
    const char* message;
};

// GoogleTest finds this function by argument lookup and uses it to describe a failing case.
// Without it the struct would be shown as raw bytes, with pointers in place of the texts.
void PrintTo(const ending& e, std::ostream* os)
{
    *os << "exit " << e.code << " " << ::testing::PrintToString(std::string(e.message));
}

class ReadTestEnding : public ::testing::TestWithParam<ending> {};

TEST_P(ReadTestEnding, EndsWithItsCodeAndMessage)
{
    const ending& e = GetParam();
    const auto run = run_dialogue(e.answers);
    EXPECT_EQ(run.outcome.what, e.what);
    EXPECT_EQ(run.outcome.exit_code, e.code);
    EXPECT_EQ(run.outcome.message, e.message);
}

using kind = read_outcome::kind;

// The end of the input is a normal end at the first question and an error with code 3 at any later
// one. Code 1 stands for a number of lods out of range, including one too long for the integer
// type. Messages name a line when a word was found there, but not at the end of the input. In the
// last case a word of 54 characters is cut to 40. Its literal is split because the hexadecimal
// escape would otherwise swallow the letters after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTestEnding,
    ::testing::Values(
        ending{"0\n", kind::end_of_run, 0, ""}, ending{"", kind::end_of_run, 0, ""},
        ending{" \n\t\n", kind::end_of_run, 0, ""},
        ending{"21", kind::error, 1, "Number of lod scores too large\n"},
        ending{"99999999999999999999999", kind::error, 1, "Number of lod scores too large\n"},
        ending{"-1", kind::error, 1, "Number of lod scores must not be negative\n"},
        ending{"x", kind::error, 3, "answers:1: expected the number of lod scores per family, found \"x\"\n"},
        ending{"2", kind::error, 3, "answers: expected 1 or 0 for the lod tables, found the end of the input\n"},
        ending{"2 yes", kind::error, 3, "answers:1: expected 1 or 0 for the lod tables, found \"yes\"\n"},
        ending{"2 0\n0.1\n", kind::error, 3,
               "answers: expected recombination fraction 2 of 2, found the end of the input\n"},
        // A number ends where its conversion stops; the rest is the next answer.
        ending{"2 0\n\n0.1,0.2\n", kind::error, 3,
               "answers:3: expected recombination fraction 2 of 2, found \",0.2\"\n"},
        ending{"1 0 0.1", kind::error, 3,
               "answers: expected 2, 1 or 0 for a new family, found the end of the input\n"},
        ending{"1 0 0.1 1 0.5 y", kind::error, 3, "answers:1: expected 2, 1 or 0 for a new family, found \"y\"\n"},
        ending{"2 0 0.1 0.2\n1 0.5\n", kind::error, 3,
               "answers: expected lod score 2 of 2 of family 1, found the end of the input\n"},
        ending{"1 0 0.1 1 0.5 2 nine", kind::error, 3,
               "answers:1: expected the number of recombinants of family 2, found \"nine\"\n"},
        ending{"1 0 inf", kind::error, 3, "answers:1: expected recombination fraction 1 of 1, found \"inf\"\n"},
        ending{"1 0 0.1 1 1e999", kind::error, 3,
               "answers:1: expected lod score 1 of 1 of family 1, found \"1e999\"\n"},
        ending{"1 0 0.1 2 nan 1", kind::error, 3,
               "answers:1: expected the number of recombinants of family 1, found \"nan\"\n"},
        ending{"1 0 0.1 2 1", kind::error, 3,
               "answers: expected the number of non-recombinants of family 1, found the end of "
               "the input\n"},
        // A word in a message is shown printable and cut to one short line.
        ending{"\x01\xff"
               "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
               kind::error, 3,
               "answers:1: expected the number of lod scores per family, found "
               "\"??abcdefghijklmnopqrstuvwxyzabcdefghijkl...\"\n"}));

TEST(LodsFromCounts, FollowTheCountsAtEachTheta)
{
    test_data d;
    d.lod_count = 6;
    // The fractions are set by hand, without start_test, to reach values at both ends of the
    // range: 0, 1 and a negative zero, which must count as 0.
    d.theta = {0.0, 0.1, 0.5, 1.0, 0.25, -0.0};
    double lods[6];

    lods_from_counts(3, 7, d, lods);
    EXPECT_EQ(lods[0], -90.0); // recombinants at θ = 0
    EXPECT_EQ(lods[5], -90.0);
    // The lod is (r + s) × 0.30103 + r log10 θ + s log10(1 - θ). The brackets repeat the order of
    // the additions, which the comparison with == depends on.
    EXPECT_EQ(lods[1], (10 * 0.30103 + 3 * std::log10(0.1)) + 7 * std::log10(0.9));
    // At an entered 0.5 the constant 0.30103 leaves the lod slightly above 0.
    EXPECT_GT(lods[2], 0.0);
    // 0.30103 is slightly more than log10 2, and ten times the difference is about 4 × 10^-8.
    EXPECT_LT(lods[2], 1e-6);
    // At θ = 1 a non-recombinant is impossible, and its logarithm of 0 comes through as minus
    // infinity, not as -90. enter_family excludes either value.
    EXPECT_EQ(lods[3], -std::numeric_limits<double>::infinity());

    lods_from_counts(0, 10, d, lods);
    // The recombinant term has to be left out when its count is 0, since 0 × log10(0) is NaN. The
    // same holds at θ = 1 for a count of 0 non-recombinants.
    EXPECT_DOUBLE_EQ(lods[0], 3.0103); // no recombinants: θ = 0 is allowed

    lods_from_counts(4, 0, d, lods);
    EXPECT_DOUBLE_EQ(lods[3], 4 * 0.30103); // no non-recombinants: θ = 1 is allowed
    EXPECT_EQ(lods[4], 4 * 0.30103 + 4 * std::log10(0.25));

    lods_from_counts(0, 0, d, lods);
    // This includes θ = 0 and θ = 1, where both logarithms of 0 must be avoided.
    for (double lod : lods)
        EXPECT_EQ(lod, 0.0);

    lods_from_counts(0.5, 1.5, d, lods); // fractional counts are taken as they are
    EXPECT_EQ(lods[1], (2 * 0.30103 + 0.5 * std::log10(0.1)) + 1.5 * std::log10(0.9));
}

TEST(EnterFamily, ALodBelowMinusThirtyExcludesItsThetaForTheWholeTest)
{
    test_data d;
    start_test(d, {0.0, 0.1, 0.2});
    // The limit is strict: -30 itself is kept with likelihood 10^-30, while -30.0001 and minus
    // infinity are stored as likelihood 0.
    const double first[] = {-30.0, -30.0001, -std::numeric_limits<double>::infinity()};
    const double second[] = {1.0, 2.0, 3.0};
    enter_family(d, first);
    enter_family(d, second);
    EXPECT_EQ(d.family_count, 2);
    EXPECT_FALSE(d.excluded[0]);
    EXPECT_EQ(d.likelihood[0][0], std::pow(10.0, -30.0));
    EXPECT_TRUE(d.excluded[1]);
    EXPECT_EQ(d.likelihood[0][1], 0.0);
    EXPECT_TRUE(d.excluded[2]);
    EXPECT_EQ(d.likelihood[0][2], 0.0);
    EXPECT_EQ(d.lod_sum[0], -29.0);
    // An exclusion marks the fraction, not the families that follow. The second family still
    // stores 10^2 = 100 there.
    EXPECT_EQ(d.likelihood[1][1], 100.0);

    // The next test starts afresh.
    start_test(d, {0.0, 0.1});
    // The same test_data is used again with one fraction fewer, so index 2 changes from an entered
    // fraction to θ = 0.5. Marks and sums left from the first test would corrupt the second.
    EXPECT_FALSE(d.excluded[1]);
    EXPECT_EQ(d.lod_sum[1], 0.0);
    EXPECT_EQ(d.lod_sum[2], 0.0);
    EXPECT_EQ(d.theta[2], 0.5);
    EXPECT_EQ(d.family_count, 0);
}

TEST(AnswerReader, CountsLinesAndStartsWhereTheKeyboardStands)
{
    input_text in("1\n\n  2\r\n3 x");
    // The third argument is the line on which the first answer stands, so that messages remain
    // right when file names were typed on the lines before.
    answer_reader answers(in.stream(), "standard input", 3);
    long long v = 0;
    ASSERT_EQ(answers.next_integer(v), answer_reader::status::ok);
    EXPECT_EQ(answers.line(), 3);
    ASSERT_EQ(answers.next_integer(v), answer_reader::status::ok);
    EXPECT_EQ(v, 2);
    // The newline after the 1 and the blank line move the count from 3 to 5. The carriage return
    // is skipped as a blank and does not count as a line.
    EXPECT_EQ(answers.line(), 5);
    ASSERT_EQ(answers.next_integer(v), answer_reader::status::ok);
    EXPECT_EQ(answers.line(), 6);
    EXPECT_EQ(answers.next_integer(v), answer_reader::status::not_a_number);
    // The word that failed to convert is kept for the error message, and the line stays the one it
    // stands on.
    EXPECT_EQ(answers.found(), "x");
    EXPECT_EQ(answers.line(), 6);
}

TEST(AnswerReader, ReadsAnIntegerAndARealFromOneWordAsTheConversionsDo)
{
    input_text in("3.5");
    answer_reader answers(in.stream(), "answers");
    long long n = 0;
    double x = 0;
    // The integer conversion stops at the point and leaves ".5" in the stream, so the next real is
    // 0.5 and not 3.5.
    ASSERT_EQ(answers.next_integer(n), answer_reader::status::ok);
    ASSERT_EQ(answers.next_real(x), answer_reader::status::ok);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(answers.next_real(x), answer_reader::status::end_of_input);
}

class OpenStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() / ("hetlod-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) { return (dir / name).string(); }
    std::string write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs open_stream with `typed` on the keyboard; the screen text lands
    // in `screen_text`.
    chosen_stream choose(const char* mode, const std::string& typed, const chosen_stream* input = nullptr)
    {
        // The keyboard is a member because a chosen console stream still refers to it after this
        // function returns. The next call replaces it, so such a stream must not be used after
        // that.
        keyboard = std::make_unique<input_text>(typed);
        output_text screen;
        // The line count starts at 0 in every call, and con stays available so that a test can
        // read lines_read afterwards.
        con = console{keyboard->stream(), screen.stream(), 0};
        chosen_stream chosen = open_stream(mode, con, input);
        screen_text = screen.text();
        // The screen is local to this function, so its pointer is cleared before it would dangle.
        con.screen = nullptr;
        return chosen;
    }
    std::filesystem::path dir;
    std::unique_ptr<input_text> keyboard;
    console con;
    std::string screen_text;
};

const std::string in_prompt = "\nEnter input file name (just [ENTER] for keyboard) ---> ";
const std::string out_prompt = "\nEnter output file name (just [ENTER] for keyboard) ---> ";

TEST_F(OpenStream, AnEmptyOrBlankLineOrTheEndOfTheKeyboardChoosesTheConsole)
{
    for (const char* typed : {"\n", "  \t \r\n", ""}) {
        chosen_stream in = choose("r", typed);
        EXPECT_TRUE(in.is_console);
        // The keyboard stream itself is handed back, so the answers are read on from where the
        // file name ended.
        EXPECT_EQ(in.stream, keyboard->stream());
        EXPECT_EQ(in.name, "standard input");
        EXPECT_EQ(screen_text, in_prompt);
    }
    chosen_stream out = choose("w", "\n");
    EXPECT_TRUE(out.is_console);
    EXPECT_TRUE(out.for_writing);
    EXPECT_EQ(out.name, "standard output");
    EXPECT_EQ(screen_text, out_prompt);
    EXPECT_EQ(con.lines_read, 1);
}

TEST_F(OpenStream, OpensTheFirstWordAndAsksAgainAfterAFailure)
{
    const std::string answers = write("answers.txt", "0\n");
    // The second name is the directory itself, which fopen on Linux accepts for reading, so
    // open_stream has to refuse it by its own check. On the third line the blanks in front are
    // skipped and the words after the name ignored.
    chosen_stream in = choose("r", path("missing") + "\n" + path("") + "\n  " + answers + " second word\n");
    ASSERT_FALSE(in.is_console);
    EXPECT_EQ(in.name, answers);
    EXPECT_EQ(screen_text, in_prompt + "\nCould not open " + path("missing") + "\n" + in_prompt +
                               "\nCould not open " + path("") + "\n" + in_prompt);
    // Lines with a refused name count as well, because the answers that follow stand below them.
    EXPECT_EQ(con.lines_read, 3);
    EXPECT_EQ(std::fgetc(in.stream), '0');
    EXPECT_TRUE(close_stream(in));
}

TEST_F(OpenStream, TruncatesAnOutputFileButNeverTheInputFile)
{
    const std::string answers = write("answers.txt", "0\n");
    const std::string report = write("report.txt", "old report");
    chosen_stream in = choose("r", answers + "\n");
    // The input is still open when its own name is typed for the output. That name has to be
    // recognised before the file is opened with "w", which would empty it at once.
    chosen_stream out = choose("w", answers + "\n" + report + "\n", &in);
    EXPECT_EQ(screen_text, out_prompt + "\nCould not open " + answers + " (it is the input file)\n" + out_prompt);
    EXPECT_EQ(read(answers), "0\n");
    std::fputs("new", out.stream);
    // The report is read back only after closing, since the text may sit in the stream buffer
    // until then.
    EXPECT_TRUE(close_stream(out));
    EXPECT_TRUE(close_stream(in));
    EXPECT_EQ(read(report), "new");
}

TEST_F(OpenStream, TakesAFileNameOfAnyLength)
{
    // 200 characters stay within the usual limit of 255 for one name, while the full path is
    // longer still.
    const std::string name(200, 'n');
    const std::string answers = write(name, "1 2 3");
    chosen_stream in = choose("r", answers + "\n");
    EXPECT_FALSE(in.is_console);
    EXPECT_EQ(in.name, answers);
    close_stream(in);
}

TEST_F(OpenStream, CloseReportsAnOutputThatCouldNotBeWritten)
{
    chosen_stream out = choose("w", "/dev/full\n");
    ASSERT_FALSE(out.is_console);
    // Writes to this device fail as if the disk were full. A short text normally stays in the
    // buffer, so the failure appears only when closing flushes it, and close_stream has to pass it
    // on.
    std::fputs("report", out.stream);
    EXPECT_FALSE(close_stream(out));
}

} // namespace
