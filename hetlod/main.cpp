// hetlod: the admixture test of linkage homogeneity, as a console dialogue
// or, given files of lod scores, in batch mode.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "hetlod/analysis.h"
#include "hetlod/batch_mode.h"
#include "hetlod/batch_options.h"
#include "hetlod/dialogue.h"
#include "support/ending_signals.h"

namespace {

// Printed with std::fputs, not as a printf format, so the bare % in "about 95 %" comes out as it
// stands.
const char help_text[] =
    "Usage: hetlod\n"
    "       hetlod [OPTION]... LODS...\n"
    "       hetlod --help | --version\n"
    "\n"
    "Tests whether linkage holds in all families alike or only in a proportion\n"
    "of them (the admixture test of linkage homogeneity).\n"
    "\n"
    "Without arguments hetlod runs its dialogue: it asks for an input file of\n"
    "answers (just ENTER for the keyboard) and an output file for the report\n"
    "(just ENTER for the screen). Each test then takes the number of lod scores\n"
    "per family, whether lod tables are wanted, the recombination fractions, and\n"
    "family by family either the lod scores or the numbers of recombinants and\n"
    "non-recombinants. 0 lod scores ends the run.\n"
    "\n"
    "With files of lod scores (LODS; - is standard input) hetlod analyses every\n"
    "run in them without a dialogue. A file is a tidy table with the header\n"
    "run, loci, family, pedigree, theta, lod (tab-separated), or a wide table:\n"
    "a header of theta values, then each family's name and lod scores.\n"
    "\n"
    "      --report FILE     write the report to FILE, not standard output\n"
    "      --tables          put the lod table over alpha and theta in the report\n"
    "      --tsv FILE        write one row of results per run to FILE\n"
    "      --families FILE   write each family's posterior probability of linkage\n"
    "                        to FILE, one row per family of each run\n"
    "      --support D       give the joint support region of alpha and theta\n"
    "                        within a ln L difference D (3: about 95 %)\n"
    "      --alpha-step S    step of the alpha grid (default 0.05)\n"
    "      --plot FILE       draw one page per run; .svg, .png or .pdf\n"
    "      --scan-plot FILE  draw the whole scan as one figure; .svg, .png or .pdf\n"
    "      --plot-size WxH   page size in pixels or points (default 1200x600)\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "See hetlod(1) for the formats, the answer file and the exit status.\n";

// Ends the run: the messages of the dialogue go to standard error, and a
// report that could not be written completely never ends with success.
int finish(int code, const std::string& message, chosen_stream& output)
{
    std::fputs(message.c_str(), stderr);
    std::fflush(stdout);
    // Copied before the close, so the message below does not depend on what close_stream leaves in
    // output.
    const std::string name = output.name;
    // errno keeps the number of some older failure until it is overwritten. Clearing it here lets
    // a 0 after the close mean that no cause is known, which is then reported as EIO.
    errno = 0;
    if (!close_stream(output)) {
        // A write that failed earlier may have left no error number.
        std::fprintf(stderr, "Could not write the report to %s: %s\n", name.c_str(),
                     std::strerror(errno != 0 ? errno : EIO));
        // Only success is replaced: 0 becomes 3, while a code that already tells of a failure is
        // passed on unchanged.
        if (code == 0)
            code = 3;
    }
    return code;
}

// Returns the exit status of the process. Help, version, a bad command line and batch mode return
// from within the switch; only the dialogue leaves it and goes on below.
int run(int argc, char** argv)
{
    const command given = parse_command(argc, argv);
    switch (given.what) {
    case command::kind::help:
        std::fputs(help_text, stdout);
        return 0;
    case command::kind::version:
        // The two literals are joined at compile time, so HETLOD_VERSION must be defined as a
        // quoted string.
        std::puts("hetlod " HETLOD_VERSION);
        return 0;
    case command::kind::error:
        std::fputs(given.message.c_str(), stderr);
        return 3;
    case command::kind::batch:
        return run_batch(given.options);
    case command::kind::dialogue:
        break;
    }

    // Declared before the streams because both are opened through it, and the input first because
    // the output's opening is given a pointer to it.
    console con;
    chosen_stream input = open_stream("r", con);
    chosen_stream output = open_stream("w", con, &input);
    std::fputs("\n  HOMOGENEITY TESTS\n", output.stream);

    // Answers typed at the console follow lines already read there, so with 2 lines read the
    // numbering goes on at 3. A file starts at 1. Both streams must be open by now, or the count
    // would be too low.
    answer_reader answers(input.stream, input.name, input.is_console ? con.lines_read + 1 : 1);
    // One object with static storage serves every test, which keeps it off the stack; each
    // read_test call gets it as the previous test left it.
    static test_data data;
    for (;;) {
        const read_outcome outcome = read_test(answers, con.screen, data);
        // Anything but a complete test ends the loop, the normal end included; the outcome then
        // carries the exit code and the last message. The report is closed before the input.
        if (outcome.what != read_outcome::kind::test) {
            const int code = finish(outcome.exit_code, outcome.message, output);
            close_stream(input);
            return code;
        }
        analyse_test(data, output.stream);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Memory can run out for file names, messages and the tables of batch
    // mode; say so rather than end on an uncaught exception.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A fixed text, since building a message string could need the memory that has just run
        // out.
        std::fputs("hetlod: out of memory\n", stderr);
        return 3;
    }
}
