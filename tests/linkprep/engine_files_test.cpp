/*
 * Checks the files that let a job engine run a plan: the list of commands, the Slurm script, the
 * readme and the plan record. Much is compared as text, but quoting and the script are also tried
 * in a real shell, because only that shows what a program receives. Those tests go through a
 * helper that captures output and exit status, and the script runs inside a temporary folder that
 * is removed afterwards. No Slurm is needed: the task id is set in the environment by the test.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linkprep/engine_files.h"

namespace {

namespace fs = std::filesystem;

// What a shell command prints on standard output, and its exit status.
struct shell_result {
    std::string out;
    // Stays -1 if the shell could not be started or did not exit normally, a value no exit status
    // can have.
    int status = -1;
};

// The leading exec redirects the shell itself, so everything after it in the command reads empty
// input and its error output is dropped.
shell_result run_shell(const std::string& command)
{
    shell_result r;
    std::FILE* pipe = ::popen(("exec </dev/null 2>/dev/null; " + command).c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t got;
    // The pipe is read to its end before pclose waits for the command; a command with much output
    // would otherwise block on a full pipe. Appending by count keeps any zero bytes.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, got);
    const int status = ::pclose(pipe);
    // The exit status has a meaning only after a normal exit, so an end by a signal gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Owns a new folder under the temporary directory and removes it with its contents. The path is
// empty if the folder could not be made, so a test has to check it before use.
class scratch_folder {
public:
    scratch_folder()
    {
        std::string name = (fs::temp_directory_path() / "engine-files-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the name is right only after the call succeeds.
        if (::mkdtemp(name.data()))
            path_ = name;
    }
    ~scratch_folder()
    {
        // With an error code, remove_all reports a file system error without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The stream is a temporary that closes at the end of the statement, so the whole text is written
// out before a shell reads the file.
void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Unit folders are numbered from 1 and padded to four digits, so the second unit of /data/plan is
// /data/plan/units/0002. The program folder stays unset; a test that needs one sets it.
engine_plan plan_of(const std::string& dir, std::size_t units, std::size_t throttle)
{
    engine_plan plan;
    plan.linkprep = "/usr/bin/linkprep";
    plan.plan_dir = dir;
    plan.throttle = throttle;
    plan.base = "scan";
    for (std::size_t i = 1; i <= units; ++i) {
        char leaf[16];
        std::snprintf(leaf, sizeof leaf, "%04zu", i);
        plan.units.push_back(dir + "/units/" + leaf);
    }
    return plan;
}

TEST(engine_files, shell_words_reach_the_program_as_they_were)
{
    // Plain path characters stay unquoted. A single quote cannot stand inside single quotes, so
    // it's closes them, adds an escaped quote and opens them again. An empty word needs quotes or
    // it would vanish.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/linkprep", "/usr/bin/linkprep"},
        {"/a/b-c_d.e+f,g@h:i%j", "/a/b-c_d.e+f,g@h:i%j"},
        {"/my plans/x", "'/my plans/x'"},
        {"it's", "'it'\\''s'"},
        {"", "''"},
        {"~x", "'~x'"},
        {"$HOME", "'$HOME'"},
        {"a=b", "'a=b'"},
    };
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(shell_word(word), quoted) << word;
    // What the shell hands on is the word itself, whatever it holds.
    for (const std::string word : {"/my plans/x", "it's", "a\"b\\c`d`$(e) *?[f]", "'", "x;y&z|w>v<u", "\t!#"}) {
        // printf repeats its format for each argument, so a word that fell apart into two would
        // show a second bar.
        const shell_result r = run_shell("printf '%s|' " + shell_word(word));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, word + "|") << word;
    }
}

TEST(engine_files, one_command_per_unit_names_linkprep_and_the_programs)
{
    engine_plan plan = plan_of("/data/the plan", 2, 4);
    EXPECT_EQ(commands_text(plan),
              "/usr/bin/linkprep --execute '/data/the plan/units/0001'\n"
              "/usr/bin/linkprep --execute '/data/the plan/units/0002'\n");
    // Without a program folder the option is left out; with one it comes before --execute in the
    // command.
    plan.program_dir = "/opt/fastlink/bin";
    EXPECT_EQ(execute_command(plan, plan.units[1]),
              "/usr/bin/linkprep --program-dir /opt/fastlink/bin --execute '/data/the plan/units/0002'");
}

TEST(engine_files, a_path_that_breaks_a_line_is_named)
{
    engine_plan plan = plan_of("/data/plan", 3, 2);
    EXPECT_EQ(unfit_engine_path(plan), nullptr);
    // A line break in a path would split one command into two lines, and the second would run as a
    // command of its own.
    plan.units[1] += "\nrm -rf x";
    ASSERT_NE(unfit_engine_path(plan), nullptr);
    EXPECT_EQ(*unfit_engine_path(plan), plan.units[1]);
    // The unit is made good again, so that the carriage return in the program folder is the only
    // thing left to find.
    plan.units[1] = "/data/plan/units/0002";
    plan.program_dir = "/opt/bin\r";
    // The pointers are compared, not the texts: the result points into the plan, so it is valid
    // only as long as the plan is.
    EXPECT_EQ(unfit_engine_path(plan), &plan.program_dir);
}

TEST(engine_files, the_array_covers_every_line_with_its_throttle)
{
    // A throttle above the number of units is the number of units.
    for (const auto& [throttle, array] :
         std::vector<std::pair<std::size_t, std::string>>{{2, "#SBATCH --array=1-3%2\n"},
                                                          {10, "#SBATCH --array=1-3%3\n"},
                                                          {0, "#SBATCH --array=1-3%1\n"}}) {
        const std::string text = slurm_script_text(plan_of("/data/plan", 3, throttle));
        EXPECT_NE(text.find(array), std::string::npos) << text;
        EXPECT_NE(text.find("#SBATCH --output=/data/plan/logs/%A_%a.out\n"), std::string::npos);
        // Resource lines are there for the user, commented out.
        EXPECT_NE(text.find("\n##SBATCH --time="), std::string::npos);
        // The line break in the search matters: "##SBATCH --time=" itself contains "#SBATCH
        // --time=", so without it the commented line would match.
        EXPECT_EQ(text.find("\n#SBATCH --time="), std::string::npos);
    }
    // sbatch would read % in an output name as a pattern.
    const std::string text = slurm_script_text(plan_of("/data/100%", 3, 2));
    // For a folder with a percent sign the output line is left out altogether.
    EXPECT_EQ(text.find("#SBATCH --output"), std::string::npos) << text;
}

// The script as a job runs it: bash, the task id in the environment, the
// offset of a later piece as its argument.
TEST(engine_files, a_task_runs_its_own_line_of_the_commands)
{
    scratch_folder scratch;
    ASSERT_FALSE(scratch.path().empty());
    // A space and an apostrophe in the folder's name make the script prove its own quoting.
    const std::string dir = scratch.path() + "/a plan's folder";
    fs::create_directory(dir);
    const engine_plan plan = plan_of(dir, 3, 2);
    write_file(dir + "/slurm.sbatch", slurm_script_text(plan));
    // Simple commands take the place of the plan's own. The third prints $0, which shows that a
    // line is run by /bin/sh although the script runs in bash.
    write_file(dir + "/commands.txt", "echo one\necho 'two words'\necho three \"$0\"\n");
    const std::string script = shell_word(dir + "/slurm.sbatch");
    const std::vector<std::tuple<std::string, std::string, shell_result>> cases{
        {"1", "", {"one\n", 0}},
        {"2", "", {"two words\n", 0}},
        {"3", "", {"three /bin/sh\n", 0}},
        {"2", "1", {"three /bin/sh\n", 0}},
        {"4", "", {"", 1}},
        {"1", "3", {"", 1}},
    };
    for (const auto& [task, offset, expected] : cases) {
        // Starting in / shows that the script finds its commands without help from the current
        // folder. The offset is left unquoted so that an empty one passes no argument at all.
        const shell_result r = run_shell("cd / && SLURM_ARRAY_TASK_ID=" + task + " bash " + script + " " + offset);
        EXPECT_EQ(r.out, expected.out) << "task " << task << " offset " << offset;
        EXPECT_EQ(r.status, expected.status) << "task " << task << " offset " << offset;
    }
    // A task id is required: the script is for sbatch.
    EXPECT_NE(run_shell("env -u SLURM_ARRAY_TASK_ID bash " + script).status, 0);
}

TEST(engine_files, the_readme_gives_both_engines_and_the_collection)
{
    const std::string text = plan_readme_text(plan_of("/data/plan", 40, 8));
    for (const std::string line :
         {"    parallel --joblog /data/plan/joblog --resume -a /data/plan/commands.txt\n",
          "    sbatch /data/plan/slurm.sbatch\n", "    /usr/bin/linkprep --collect /data/plan\n",
          "Slurm, a job array of 40 tasks, at most 8 at once"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(engine_files, a_plan_past_the_default_array_size_is_submitted_in_pieces)
{
    const std::string text = plan_readme_text(plan_of("/data/plan", 2500, 50));
    EXPECT_NE(text.find("    sbatch --array=1-1000%50 /data/plan/slurm.sbatch\n"
                        "    sbatch --array=1-1000%50 /data/plan/slurm.sbatch 1000\n"
                        "    sbatch --array=1-500%50 /data/plan/slurm.sbatch 2000\n"),
              std::string::npos)
        << text;
    // The script keeps the whole range; an --array given to sbatch on the command line takes
    // precedence over the one in the script.
    EXPECT_NE(slurm_script_text(plan_of("/data/plan", 2500, 50)).find("#SBATCH --array=1-2500%50\n"),
              std::string::npos);
}

TEST(engine_files, the_plan_record_reads_back_as_written)
{
    plan_record record;
    record.linkprep = "/usr/bin/linkprep";
    record.program_dir = "/opt/fastlink bin";
    record.base = "/data/scan";
    record.kind = "two-point";
    record.plot = "pages.svg";
    record.plot_path = "/data/pages.svg";
    record.units = 1200;
    const std::string text = plan_record_text(record);
    plan_record read;
    ASSERT_TRUE(read_plan_record(text, read)) << text;
    EXPECT_EQ(plan_record_text(read), text);
    // No plot and no fastlink folder are empty values, not missing ones.
    record.program_dir = record.plot = record.plot_path = "";
    // The record read into still holds the earlier plot path, so an empty value has to overwrite
    // it.
    ASSERT_TRUE(read_plan_record(plan_record_text(record), read));
    EXPECT_EQ(read.plot_path, "");
    // Cut short, or of another kind of file: refused.
    EXPECT_FALSE(read_plan_record(text.substr(0, text.size() / 2), read));
    EXPECT_FALSE(read_plan_record("linkprep unit\nunit\t1\n", read));
    std::string no_units = text;
    // "units", a tab and 1200 are 10 characters, so the number is replaced whole. A plan of 0
    // units is refused although its record is complete.
    no_units.replace(no_units.find("units\t1200"), 10, "units\t0");
    EXPECT_FALSE(read_plan_record(no_units, read));
}

} // namespace
