// Executing a unit with Debian's fastlink: the unit folder alone is enough,
// wherever it is moved, a result is kept for its key, and the time limit
// ends a program that hangs.
#include "linkprep/unit_execution.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "linkprep/run_gathering.h"
#include "tests/reporter_capture.h"

namespace fs = std::filesystem;

namespace {

// Both programs must be executable by the current user, since a unit runs unknown before its main
// program.
bool have_fastlink()
{
    return access("/usr/bin/unknown", X_OK) == 0 && access("/usr/bin/mlink", X_OK) == 0;
}

std::string read(const fs::path& path)
{
    std::string text;
    read_whole(path.string(), text);
    return text;
}

// The hand-written files of the bundled example, as unit 1 of run 1.
unit_description example_unit(const fs::path& folder, const std::string& program = "/usr/bin/mlink")
{
    const fs::path hand = fs::path(LINKAGE_TEST_DATA) / "fixtures/linkprep/hand";
    unit_description d;
    d.number = d.run = d.batch = 1;
    d.loci = {"AFF", "D1S1"};
    d.shown = "AFF D1S1";
    // Pedigrees and families pair up by index, so both lists need the same length and order.
    d.pedigrees = {1, 2, 3};
    d.families = {"ANDERSEN", "BAKER", "CLARK"};
    d.unknown = "/usr/bin/unknown";
    d.program = program;
    // Two seconds hold for the real programs too, and the hanging test expects this number in its
    // message.
    d.timeout = 2;
    const unit_files files{read(hand / "datafile.dat"), read(hand / "pedfile.dat")};
    // A fatal assertion cannot be used in a function that returns a value, so a failed write is
    // recorded and the test goes on.
    EXPECT_TRUE(write_unit(folder.string(), d, files));
    return d;
}

class unit_execution : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once, so the test body does not run and top_ stays empty.
        if (!have_fastlink())
            GTEST_SKIP() << "fastlink is not installed";
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/unit-execution-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top_ = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no folder to remove.
        if (!top_.empty())
            fs::remove_all(top_);
    }
    fs::path top_;
    test_reports::reporting reports_;
};

} // namespace

TEST_F(unit_execution, runs_once_and_its_folder_is_enough_wherever_it_is)
{
    const unit_description d = example_unit(top_ / "0001");
    unit_outcome outcome;
    bool executed = false;
    // The return value and outcome.ok differ: a program that runs into the time limit still gives
    // true here, with ok false.
    ASSERT_TRUE(execute_unit((top_ / "0001").string(), outcome, executed));
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_TRUE(executed);
    const std::string result = read(top_ / "0001" / unit_result_file);
    // Done for its key: a second execution runs nothing and changes nothing.
    ASSERT_TRUE(execute_unit((top_ / "0001").string(), outcome, executed));
    // The variable is still true from the first execution, so the second call must itself have set
    // it to false.
    EXPECT_FALSE(executed);
    EXPECT_EQ(read(top_ / "0001" / unit_result_file), result);
    // Moved elsewhere, it is read the same; the lods are mlink's.
    fs::rename(top_ / "0001", top_ / "moved");
    unit_description loaded;
    // The description is read from the moved folder alone, and the plan and the family list below
    // are rebuilt from it.
    ASSERT_TRUE(load_unit((top_ / "moved").string(), loaded));
    unit_outcome read_back;
    ASSERT_TRUE(read_unit_outcome((top_ / "moved").string(), loaded, read_back));
    analysis_plan plan;
    std::vector<run_family> families;
    std::string message;
    ASSERT_TRUE(plan_of_units({loaded}, plan, families, message)) << message;
    const std::vector<run_result> runs = gather_runs(plan, {read_back}, families);
    ASSERT_TRUE(runs[0].ok) << runs[0].failure;
    // The outer index 1 is the second family. The printed decimals and the literal read as the
    // same double, so exact comparison holds.
    EXPECT_EQ(runs[0].lods[1][0], 1.555159); // BAKER at theta 0, as mlink prints it
    EXPECT_EQ(d.key, loaded.key);
    // No work folder is left.
    for (const auto& entry : fs::directory_iterator(top_ / "moved"))
        EXPECT_NE(entry.path().filename().string().rfind("work-", 0), 0u) << entry.path();
}

TEST_F(unit_execution, other_inputs_make_another_key_and_a_fresh_run)
{
    example_unit(top_ / "0001");
    unit_outcome outcome;
    bool executed = false;
    ASSERT_TRUE(execute_unit((top_ / "0001").string(), outcome, executed));
    // Only the program differs from the first description. Writing the unit again into the same
    // folder already removes the old result, before anything is executed.
    unit_description d = example_unit(top_ / "0001", "/usr/bin/linkmap");
    EXPECT_FALSE(fs::exists(top_ / "0001" / unit_result_file));
    unit_outcome none;
    EXPECT_FALSE(read_unit_outcome((top_ / "0001").string(), d, none));
}

TEST_F(unit_execution, the_time_limit_ends_a_program_that_hangs)
{
    const fs::path hang = top_ / "hang.sh";
    // The temporary stream closes at the end of this statement, so the script is no longer open
    // for writing when it is started. With exec the shell becomes sleep itself and leaves no child
    // behind when it is ended.
    std::ofstream(hang) << "#!/bin/sh\nexec sleep 60\n";
    fs::permissions(hang, fs::perms::owner_all);
    example_unit(top_ / "0001", hang.string());
    unit_outcome outcome;
    bool executed = false;
    ASSERT_TRUE(execute_unit((top_ / "0001").string(), outcome, executed));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.program, "hang.sh");
    EXPECT_EQ(outcome.message, "did not finish within the --timeout of 2 s");
    // The bound lies well above the limit of 2 s and well below the 60 s of sleep, so a slow
    // machine passes and a missing limit does not.
    EXPECT_LT(outcome.seconds, 20.0);
    EXPECT_TRUE(fs::exists(top_ / "0001" / unit_failure_file));
    EXPECT_FALSE(fs::exists(top_ / "0001" / unit_result_file));
}
