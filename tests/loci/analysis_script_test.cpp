/*
 * Checks the three script writers, for the DOS batch processor and for two shell forms, and the
 * run plan behind them. Most script tests go through one helper that picks the writer; they work
 * inside a temporary directory and compare the file, the caller's changed name, the reporter's
 * last code and the captured message. A refused or failed call returns 0 and must leave the name
 * as it was. The plan tests need no files and look at the order, the fractions and the choice of
 * runs directly.
 */
#include "loci/analysis_script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loci/run_plan.h"
#include "support/error_reporter.h"
#include "tests/reporter_capture.h"

namespace {

namespace fs = std::filesystem;

// The reporting handler takes this string's address as a template argument, so it needs static
// storage. It outlives each test and is cleared in SetUp.
std::string captured;

std::string read_bytes(const fs::path& path)
{
    // Binary mode keeps each CR and LF as written, which the comparisons byte for byte depend on.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class form { dos, lsp, setup };

struct script_case {
    const char* golden;
    form kind;
    const char* script_name;
    const char* base;
    std::vector<std::string> names;
    std::vector<float> thetas;
    float ratio;
    const char* program_dir;
    bool mlink_only;
    int16_t linkmap_option;
};

// Calls the writer for the form and returns its result, 1 for a written script and 0 otherwise.
// The name goes in as the script's name and comes back cut to the base name on success. An empty
// file_path creates the file under the name itself. The option is dropped for dos, whose writer
// has no such parameter.
int16_t write(form kind, std::string& name, const std::vector<std::string>& names,
              const std::vector<float>& thetas, float ratio, const std::string& dir, bool mlink_only,
              int16_t option = 1, std::string_view file_path = {})
{
    // The count is taken from the names, so this helper cannot pass a count that disagrees with
    // them; the test for that calls the writers itself.
    auto n = static_cast<int16_t>(names.size());
    switch (kind) {
    case form::dos:
        return write_dos_script(name, n, names, thetas, ratio, dir, mlink_only, file_path);
    case form::lsp:
        return write_lsp_script(name, n, names, thetas, ratio, dir, mlink_only, option, file_path);
    case form::setup:
        return write_setup_script(name, n, names, thetas, ratio, dir, mlink_only, option, file_path);
    }
    return 0;
}

// One trait and three map loci, which need two recombination fractions. It must be defined before
// golden_cases, whose rows copy it while the file's variables are initialised in order.
const std::vector<std::string> four = {"DIS", "M1", "M2", "M3"};

// The rows vary one thing or another that changes the text: two loci or more, mlink forced, the
// ratio, and a program directory that is absent, plain or already ends with a backslash.
const script_case golden_cases[] = {
    {"dos_mlink_two.bat", form::dos, "RUN.BAT", "RUN", {"DIS", "M1"}, {}, 1.0f, "", false, 1},
    {"dos_linkmap_four_link.bat", form::dos, "RUN.BAT", "RUN", four, {0.1f, 0.001f}, 1.0f, "C:\\LINK", false, 1},
    {"dos_linkmap_four_nodir.bat", form::dos, "four.bat", "four", four, {0.1f, 0.001f}, 2.5f, "", false, 1},
    {"dos_mlink_only_five.bat",
     form::dos,
     "RUN.BAT",
     "RUN",
     {"DIS", "M1", "M2", "M3", "M4"},
     {0.05f, 0.1f, 0.25f},
     1.0f,
     "C:\\LINK\\",
     true,
     1},
    {"lsp_mlink_ratio1.sh", form::lsp, "run.sh", "run", {"dis", "m1"}, {}, 1.0f, "", false, 1},
    {"lsp_mlink_ratio2.sh", form::lsp, "run.sh", "run", {"dis", "m1"}, {}, 2.0f, "", false, 1},
    {"lsp_linkmap_three_runs.sh", form::lsp, "run.sh", "run", four, {0.1f, 0.001f}, 1.5f, "/opt/link", false, 3},
    {"setup_linkmap_option3.sh", form::setup, "run.sh", "run", four, {0.1f, 0.001f}, 1.0f, "/opt/link", false, 3},
    {"setup_mlink_two.sh", form::setup, "run.sh", "run", {"dis", "m1"}, {}, 1.0f, "", false, 3},
};

class AnalysisScript : public ::testing::Test {
protected:
    test_reports::reporting reports_{test_reports::append_to<&captured>};
    void SetUp() override
    {
        captured.clear();
        home = fs::current_path();
        // The process number keeps test processes that run at the same time in separate
        // directories.
        dir = fs::temp_directory_path() / ("scripts-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Relative script names keep the base names of the expected files.
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // The working directory is restored before the removal. Otherwise the process would stand
        // in a deleted directory, and the next SetUp could not read its current path.
        fs::current_path(home);
        fs::remove_all(dir);
    }
    fs::path home;
    fs::path dir;
};

TEST_F(AnalysisScript, WritesEachRunPlanCaseByteForByte)
{
    for (const script_case& c : golden_cases) {
        SCOPED_TRACE(c.golden);
        // A fresh copy for each case, because the writer cuts the name: RUN.BAT comes back as RUN.
        std::string name = c.script_name;
        ASSERT_EQ(write(c.kind, name, c.names, c.thetas, c.ratio, c.program_dir, c.mlink_only, c.linkmap_option),
                  1);
        EXPECT_EQ(name, c.base) << "the caller's name is cut to the base name";
        std::string written = read_bytes(dir / c.script_name);
        std::string expected = read_bytes(fs::path(LINKAGE_TEST_DATA) / "fixtures" / "scripts" / c.golden);
        // A file that cannot be opened reads as empty text, so a missing expected file stops the
        // test here.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(written, expected);
        if (c.kind != form::dos) {
            // With -n the shell only parses the script and runs none of it. Batch files are left
            // out, since sh does not read their language.
            std::string command = "sh -n '" + (dir / c.script_name).string() + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        // Several cases share a script name, so the file is removed lest a later case read an
        // earlier one's text.
        fs::remove(dir / c.script_name);
    }
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(AnalysisScript, BatchFileEndsEveryLineWithCrLfAndUnixScriptsWithLfAlone)
{
    for (form kind : {form::dos, form::lsp, form::setup}) {
        std::string name = "plan.txt";
        ASSERT_EQ(write(kind, name, four, {0.1f, 0.2f}, 1.0f, "", false), 1);
        // The file has the full name passed in, although name itself now holds only plan.
        std::string text = read_bytes(dir / "plan.txt");
        std::size_t lf = 0, crlf = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                ++lf;
                // Adds one when a CR stands before the LF; the test on i keeps the first character
                // from looking before the text.
                crlf += i > 0 && text[i - 1] == '\r';
            }
        // Without this bound an empty file would pass for every form, with 0 line ends of both
        // kinds.
        EXPECT_GT(lf, 100u);
        EXPECT_EQ(crlf, kind == form::dos ? lf : 0u);
    }
}

TEST_F(AnalysisScript, BaseNameKeepsTheDirectoryAndCutsOnlyTheLastComponent)
{
    // The directory is made first because the writer does not create it. Its own dot must survive
    // the cut: data.old/run.sh gives data.old/run and not data.
    fs::create_directories(dir / "data.old");
    std::string name = "data.old/run.sh";
    ASSERT_EQ(write_setup_script(name, 2, std::vector<std::string>{"A", "B"}, {}, 1.0f, "", false, 1), 1);
    EXPECT_EQ(name, "data.old/run");
    std::string text = read_bytes(dir / "data.old" / "run.sh");
    EXPECT_NE(text.find("cp data.old/run.ppd pppedin \ncp data.old/run.par ppdatain \n"), std::string::npos);
    EXPECT_NE(text.find("cat outfile.dat >> data.old/run.res\n"), std::string::npos);
}

TEST_F(AnalysisScript, FileCreatedElsewhereNamesTheDataFilesByTheNameGiven)
{
    for (form kind : {form::dos, form::lsp, form::setup}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::string name = "out.d/run.sh";
        // The script is created as staged, while the data files inside it still follow the name
        // out.d/run.sh. The directory out.d need not exist and is not made.
        ASSERT_EQ(write(kind, name, {"A", "B"}, {}, 1.0f, "", false, 1, "staged"), 1);
        EXPECT_EQ(name, "out.d/run");
        EXPECT_FALSE(fs::exists(dir / "out.d"));
        std::string text = read_bytes(dir / "staged");
        EXPECT_NE(text.find(kind == form::dos ? "COPY out.d/run.PPD PPPEDIN.DAT\r\n"
                                              : "cp out.d/run.ppd pppedin \n"),
                  std::string::npos);
        fs::remove(dir / "staged");
    }
}

TEST_F(AnalysisScript, FileThatCannotBeCreatedIsReportedAndTheNameKept)
{
    for (form kind : {form::dos, form::lsp, form::setup}) {
        captured.clear();
        std::string name = "missing/RUN.BAT";
        EXPECT_EQ(write(kind, name, four, {0.1f, 0.2f}, 1.0f, "", false), 0);
        // A file that cannot be opened or written gives code 2, where a refusal of the arguments
        // gives 1.
        EXPECT_EQ(reporter.last_code(), 2);
        EXPECT_EQ(captured, "Could not open file missing/RUN.BAT\n");
        EXPECT_EQ(name, "missing/RUN.BAT");
    }
}

TEST_F(AnalysisScript, FailedWriteIsReportedNotClaimedAsSuccess)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // This device opens normally but fails writes for lack of space, so a writer that checked only
    // the opening would return 1 here.
    std::string name = "/dev/full";
    EXPECT_EQ(write_dos_script(name, 2, std::vector<std::string>{"A", "B"}, {}, 1.0f, "", false), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(captured, "Could not write file /dev/full: No space left on device\n");
}

struct refused_case {
    form kind;
    const char* script_name;
    std::vector<std::string> names;
    const char* program_dir;
};

TEST_F(AnalysisScript, RefusesNamesTheShellOrBatchProcessorWouldInterpret)
{
    // Each row has one offending text, in the script name, a locus name or the program directory.
    // The sets differ by form: a backslash is allowed for dos but refused in a setup script. The
    // last row holds a byte outside ASCII, which a plain char may store as a negative value.
    const refused_case cases[] = {
        {form::dos, "R&N.BAT", {"A", "B"}, ""},        {form::dos, "RUN.BAT", {"A", "B>C"}, ""},
        {form::dos, "RUN.BAT", {"A", "%1"}, ""},       {form::dos, "RUN.BAT", {"A", "B"}, "C:\\Program Files"},
        {form::dos, "RUN.BAT", {"A", "B|C"}, ""},      {form::lsp, "r;n.sh", {"a", "b"}, ""},
        {form::lsp, "run.sh", {"a", "$(b)"}, ""},      {form::lsp, "run.sh", {"a", "b*"}, ""},
        {form::setup, "run.sh", {"a\\b", "c"}, ""},    {form::setup, "run.sh", {"a", "b"}, "/opt/$HOME"},
        {form::setup, "dir x/run.sh", {"a", "b"}, ""}, {form::setup, "run.sh", {"a", "\xe9"}, ""},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(std::string(c.script_name) + " " + c.names[1] + " " + c.program_dir);
        // The last code stays set between calls, so it is cleared to make each row prove its own
        // refusal.
        reporter.clear_last_code();
        std::string name = c.script_name;
        EXPECT_EQ(write(c.kind, name, c.names, {}, 1.0f, c.program_dir, false), 0);
        EXPECT_EQ(reporter.last_code(), 1);
        EXPECT_EQ(name, c.script_name);
        EXPECT_FALSE(fs::exists(dir / c.script_name)) << "nothing is created";
    }
}

TEST_F(AnalysisScript, AcceptsWhatEachFormAllows)
{
    // The dos form also allows a colon and a backslash. Here C: is simply part of a file name in
    // the working directory.
    std::string name = "C:RUN-1_x+y.BAT";
    EXPECT_EQ(write_dos_script(name, 2, std::vector<std::string>{"D.1", "a\\b"}, {}, 1.0f, "C:\\LINK", false), 1);
    // The lsp form writes no program directory, so it does not judge one.
    name = "run.sh";
    EXPECT_EQ(write_lsp_script(name, 2, std::vector<std::string>{"a", "b"}, {}, 1.0f, "/opt/$HOME", false, 1), 1);
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(AnalysisScript, RefusalMessageNamesTheFileTheTextAndTheCharacter)
{
    std::string name = "run.sh";
    write_setup_script(name, 2, std::vector<std::string>{"a", "b c"}, {}, 1.0f, "", false, 1);
    // A blank is named in words, where another character is shown in quotes, like the semicolon
    // below. The message ends with the characters that the form allows.
    EXPECT_EQ(captured,
              "Cannot write run.sh: the locus name \"b c\" holds a blank, which the shell would "
              "interpret; only letters, digits and . _ - + / may appear\n");
    captured.clear();
    name = "RUN.BAT";
    write_dos_script(name, 2, std::vector<std::string>{"A", "B"}, {}, 1.0f, "C:\\A;B", false);
    EXPECT_EQ(captured,
              "Cannot write RUN.BAT: the program directory \"C:\\A;B\" holds ';', which the batch "
              "processor would interpret; only letters, digits and . _ - + / \\ : may appear\n");
}

TEST_F(AnalysisScript, TooFewNamesOrFractionsAreRefusedBeforeAnythingIsRead)
{
    std::vector<std::string> names = {"A", "B", "C"};
    std::string name = "run.sh";
    // The fractions are two fewer than the loci: four loci need two, which are given, but one name
    // is missing. In the second call the names suffice and the one fraction is missing.
    EXPECT_EQ(write_setup_script(name, 4, names, std::vector<float>{0.1f, 0.1f}, 1.0f, "", false, 1), 0);
    EXPECT_EQ(reporter.last_code(), 1);
    EXPECT_EQ(captured,
              "Cannot write run.sh: 4 loci need 4 names and 2 recombination fractions, "
              "3 and 2 were given\n");
    reporter.clear_last_code();
    EXPECT_EQ(write_dos_script(name, 3, names, {}, 1.0f, "", false), 0);
    EXPECT_EQ(reporter.last_code(), 1);
    EXPECT_FALSE(fs::exists(dir / "run.sh"));
}

// ------------------------------------------------------------ run plan

std::vector<int> numbers_of(const run_plan& plan)
{
    std::vector<int> numbers;
    for (const script_run& run : plan.runs)
        numbers.push_back(run.number);
    return numbers;
}

TEST(RunPlan, LinkmapLeavesOutPositionsBetweenCloseMapLoci)
{
    run_plan plan = plan_runs(4, four, std::vector<float>{0.1f, 0.001f}, false);
    ASSERT_FALSE(plan.mlink);
    // Run numbers follow the trait's place from before the first map locus to after the last. The
    // gap of 0.1 keeps run 2, the gap of 0.001 drops run 3, and the two outer runs stay.
    EXPECT_EQ(numbers_of(plan), (std::vector<int>{1, 2, 4}));
    ASSERT_EQ(plan.runs.size(), 3u);
    EXPECT_EQ(plan.runs[1].label, 2) << "the label counter counts written runs only";
    EXPECT_EQ(plan.runs[2].label, 4);
    const script_run& second = plan.runs[1];
    // The interval is a float widened to double, which is not the double 0.1, so the expected
    // value is widened in the same way.
    EXPECT_EQ(second.interval, static_cast<double>(0.1f));
    // The trait, number 1, stands after the first map locus and is shown in brackets. The
    // fractions then begin with 0 from M1 to the trait, followed by the whole interval to M2.
    EXPECT_EQ(second.locus_order, "2 1 3 4 ");
    EXPECT_EQ(second.shown_order, "M1 [DIS] M2 M3 ");
    EXPECT_EQ(second.fractions, "0 0.100 0.001 ");
    // The outer runs have no map interval: the first has 0 and the last 0.5.
    EXPECT_EQ(plan.runs[0].interval, 0.0);
    EXPECT_EQ(plan.runs[2].interval, 0.5);
}

TEST(RunPlan, ThresholdComparesTheWidenedFraction)
{
    // 0.0015f widens to slightly above 0.0015; 0.0014f stays below.
    std::vector<std::string> names = {"A", "B", "C", "D", "E"};
    run_plan plan = plan_runs(5, names, std::vector<float>{0.0015f, 0.0014f, 0.0f}, false);
    // The three fractions belong to runs 2, 3 and 4. Only the first reaches the threshold, so 3
    // and 4 drop out, while 1 and 5 lie outside the map and stay.
    EXPECT_EQ(numbers_of(plan), (std::vector<int>{1, 2, 5}));
}

TEST(RunPlan, MlinkForTwoLociOrWhenAsked)
{
    std::vector<std::string> names = {"A", "B", "C"};
    // Two loci give mlink even though the flag is false. The third name is beyond the count and is
    // not used, and with no fraction given the text is empty.
    run_plan two = plan_runs(2, names, {}, false);
    ASSERT_TRUE(two.mlink);
    ASSERT_EQ(two.runs.size(), 1u);
    EXPECT_EQ(two.runs[0].fractions, "");
    run_plan three = plan_runs(3, names, std::vector<float>{0.25f}, true);
    ASSERT_TRUE(three.mlink);
    // An mlink plan keeps the loci in the order given and sets no brackets. Its fractions have
    // four decimals, where the linkmap plan above has three.
    EXPECT_EQ(three.runs[0].shown_order, "A B C ");
    EXPECT_EQ(three.runs[0].locus_order, "1 2 3 ");
    EXPECT_EQ(three.runs[0].fractions, "0.2500 ");
}

TEST(RunPlan, DegenerateCountsReadNoFraction)
{
    std::vector<std::string> names = {"A"};
    // One locus is planned as a linkmap run holding just the trait, with a fixed 0.5 and no look
    // at the empty fractions. A count of 0 gives no runs at all.
    run_plan one = plan_runs(1, names, {}, false);
    ASSERT_EQ(one.runs.size(), 1u);
    EXPECT_EQ(one.runs[0].shown_order, "[A] ");
    EXPECT_EQ(one.runs[0].fractions, "0.5 ");
    EXPECT_TRUE(plan_runs(0, {}, {}, false).runs.empty());
}

} // namespace
