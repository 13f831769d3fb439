// hetlod: the admixture test of linkage homogeneity, as a console dialogue.

#include <cstdio>
#include <cstring>
#include <new>

#include "hetlod/analysis.h"
#include "hetlod/dialogue.h"

namespace {

const char help_text[] =
    "Usage: hetlod\n"
    "       hetlod --help | --version\n"
    "\n"
    "Tests whether linkage holds in all families alike or only in a proportion\n"
    "of them (the admixture test of linkage homogeneity).\n"
    "\n"
    "hetlod asks for an input file of answers (just ENTER for the keyboard) and\n"
    "an output file for the report (just ENTER for the screen). Each test then\n"
    "takes the number of lod scores per family, whether lod tables are wanted,\n"
    "the recombination fractions, and family by family either the lod scores or\n"
    "the numbers of recombinants and non-recombinants. 0 lod scores ends the run.\n"
    "\n"
    "See hetlod(1) for the answer-file format and the exit status.\n";

// Ends the run: the messages of the dialogue go to standard error, and a
// report that could not be written completely never ends with success.
int finish(int code, const std::string& message, chosen_stream& output)
{
    std::fputs(message.c_str(), stderr);
    std::fflush(stdout);
    const std::string name = output.name;
    if (!close_stream(output)) {
        std::fprintf(stderr, "Could not write the report to %s\n", name.c_str());
        if (code == 0)
            code = 3;
    }
    return code;
}

int run(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("hetlod " HETLOD_VERSION);
        return 0;
    }

    console con;
    chosen_stream input = open_stream("r", con);
    chosen_stream output = open_stream("w", con, &input);
    std::fputs("\n  HOMOGENEITY TESTS\n", output.stream);

    answer_reader answers(input.stream, input.name, input.is_console ? con.lines_read + 1 : 1);
    static test_data data;
    for (;;) {
        const read_outcome outcome = read_test(answers, con.screen, data);
        if (outcome.what != read_outcome::kind::test) {
            const int code = finish(outcome.exit_code, outcome.message, output);
            close_stream(input);
            return code;
        }
        analyse_test(data, output.stream);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Memory can run out only for file names and messages; say so rather
    // than end on an uncaught exception.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("hetlod: out of memory\n", stderr);
        return 3;
    }
}
