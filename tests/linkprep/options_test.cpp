/*
 * Checks how a command line for linkprep is turned into options or into a refusal. A helper builds
 * an argv from a word list and calls parse_options, and the cases then look at the outcome, at
 * fields of the options or at the message. The calls share no state, so a case may parse several
 * lines in a row. The last case needs no command line and asks script_file_name directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkprep/options.h"

namespace {

// Takes the words by value because it adds the program name and hands out writable pointers into
// the strings. Both vectors end with this call, so the result can be used later only because it
// holds copies of its own.
parse_result parse(std::vector<std::string> words)
{
    // The program name goes in before the pointers are taken: the insertion can move the strings
    // and would leave earlier pointers dangling.
    words.insert(words.begin(), "linkprep");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // As for main, argv ends with a null pointer that the count leaves out, which is why the count
    // comes from words and not from argv.
    argv.push_back(nullptr);
    return parse_options(static_cast<int>(words.size()), argv.data());
}

TEST(linkprep_options, defaults_follow_the_records_name)
{
    parse_result r = parse({"data.v1/fam.v2.txt", "AFF", "D1S1"});
    ASSERT_EQ(r.outcome, parse_outcome::run);
    // The default output is the records' name cut at the first dot of its last component. So
    // data.v1/fam.v2.txt gives data.v1/fam, and the dot in the directory stays.
    EXPECT_EQ(r.options.output, "data.v1/fam");
    EXPECT_TRUE(r.options.ppd_layout);
    ASSERT_EQ(r.options.scripts.size(), 1u);
    EXPECT_EQ(r.options.scripts[0], script_form::setup);
    EXPECT_EQ(r.options.loci, (std::vector<std::string>{"AFF", "D1S1"}));
    EXPECT_TRUE(r.options.write_condense_key);
}

TEST(linkprep_options, ped_layout_writes_no_script_by_default)
{
    parse_result r = parse({"--layout", "ped", "fam.txt"});
    ASSERT_EQ(r.outcome, parse_outcome::run);
    // Without --layout the script list holds setup by default; here it is empty, and asking for
    // setup together with ped is one of the refusals below.
    EXPECT_TRUE(r.options.scripts.empty());
}

TEST(linkprep_options, scripts_are_kept_in_order_once_each)
{
    parse_result r = parse({"--script", "dos", "--script", "lsp", "--script", "dos", "--thetas", "0.1,0.2", "-o",
                            "../run.x", "fam.txt", "A", "B", "C", "D"});
    ASSERT_EQ(r.outcome, parse_outcome::run);
    // The second dos is dropped and the first keeps its place, so three --script options leave two
    // entries.
    EXPECT_EQ(r.options.scripts, (std::vector<script_form>{script_form::dos, script_form::lsp}));
    // Exact comparison works because each parsed number must be the float nearest to its text, the
    // same value as the literal.
    EXPECT_EQ(r.options.thetas, (std::vector<float>{0.1f, 0.2f}));
    // The dots of the parent directory are not taken for the start of an extension: ../run.x is
    // cut to ../run.
    EXPECT_EQ(r.options.output, "../run");
}

TEST(linkprep_options, names_after_records_are_loci_even_when_they_look_like_options)
{
    // The first operand, fam.txt, ends the reading of options. What follows is a locus name, so
    // mlink_only stays false.
    parse_result r = parse({"fam.txt", "AFF", "--mlink"});
    ASSERT_EQ(r.outcome, parse_outcome::run);
    EXPECT_FALSE(r.options.mlink_only);
    EXPECT_EQ(r.options.loci, (std::vector<std::string>{"AFF", "--mlink"}));
}

TEST(linkprep_options, refusals)
{
    // Apart from the .txt row, each line names fam.txt as its records, so that a missing operand
    // is not the cause of the refusal. The rows cover options that exclude each other, options
    // given without the one they need, such as --timeout without --run, numbers out of range,
    // empty list items, and output or drawing names that start with their dot and so leave no base
    // name.
    const std::vector<std::vector<std::string>> bad = {
        {"--layout", "ped", "--script", "setup", "fam.txt"},
        {"--layout", "ped", "--linkage-files", "fam.txt"},
        {"--script", "dos", "--no-script", "fam.txt"},
        {"--theta-start", "0.3", "--theta-stop", "0.2", "fam.txt"},
        {"--theta-increment", "0", "fam.txt"},
        {"--linkmap-option", "x", "fam.txt"},
        {"--thetas", "0.1,,0.2", "fam.txt"},
        {"-o", "dir/.hidden", "fam.txt"},
        {".txt"},
        {"--draw", "pics/.svg", "fam.txt"},
        {"--draw", "d.svg", "--draw-markers", "D1S1,", "fam.txt"},
        {"--draw", "d.svg", "--draw-family", "", "fam.txt"},
        {"--trait", "AFF", "fam.txt"},
        {"--draw-family", "A", "fam.txt"},
        {"--resume", "fam.txt"},
        {"--wipe-inconsistent", "fam.txt"},
        {"--timeout", "5", "fam.txt"},
        {"--run", "--timeout", "0", "fam.txt"},
        {"--run", "--max-pedigrees", "1.5", "fam.txt"},
        {"--run", "--max-persons", "-3", "fam.txt"},
        {"--plan", "p", "--multipoint", "--map", "m.map", "fam.txt"},
    };
    for (const auto& words : bad) {
        parse_result r = parse(words);
        EXPECT_EQ(r.outcome, parse_outcome::bad) << words[0];
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the program's name.
        EXPECT_EQ(r.message.rfind("linkprep: ", 0), 0u);
    }
}

TEST(linkprep_options, drawings_take_a_file_markers_families_and_a_trait)
{
    // Markers come as one comma list, families by repeating the option, and the families keep the
    // order typed, B before A. The drawing's name is kept whole, with its inner dot and upper-case
    // extension, unlike the output name.
    parse_result r = parse({"--draw", "out/Fam.v1.PDF", "--draw-markers", "D1S1,D1S2", "--draw-family", "B",
                            "--draw-family", "A", "--trait", "AFF", "fam.txt", "D1S1", "AFF"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_EQ(r.options.draw, "out/Fam.v1.PDF");
    EXPECT_EQ(r.options.draw_markers, (std::vector<std::string>{"D1S1", "D1S2"}));
    EXPECT_EQ(r.options.draw_families, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(r.options.trait, "AFF");
}

TEST(linkprep_options, a_study_input_takes_every_operand_as_a_locus)
{
    // With a study input there is no records operand, so the first operand, TRAIT, is already a
    // locus. The output name then comes from the --plink argument, and data/set.v1 is cut to
    // data/set.
    parse_result r = parse({"--plink", "data/set.v1", "--model", "0.01,0.05,0.9,0.9", "TRAIT", "snp1"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_EQ(r.options.input.form, input_form::plink);
    EXPECT_EQ(r.options.output, "data/set");
    EXPECT_EQ(r.options.loci, (std::vector<std::string>{"TRAIT", "snp1"}));
    // The first and the last of the four numbers are checked, which shows that the list is stored
    // in the order typed.
    EXPECT_DOUBLE_EQ(r.options.input.model[0], 0.01);
    EXPECT_DOUBLE_EQ(r.options.input.model[3], 0.9);
    r = parse({"--linkage-ped", "fam.ped", "--linkage-dat", "fam.dat", "--map", "fam.map"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_EQ(r.options.input.form, input_form::linkage);
    EXPECT_EQ(r.options.output, "fam");
    // A study input may come without any operand; the locus list is then empty and the line is
    // still accepted.
    EXPECT_TRUE(r.options.loci.empty());
}

TEST(linkprep_options, study_input_refusals)
{
    // Each line is paired with a piece of its message, which is searched for anywhere in the text.
    // The piece shows which rule refused the line: three model numbers are met with the count,
    // while five numbers, a first number of 0 or a later one of 1.5 bring up the form --model
    // needs.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--plink", "set", "--linkage-ped", "a.ped", "--linkage-dat", "a.dat"}, "exclude each other"},
        {{"--linkage-ped", "a.ped"}, "--linkage-ped needs --linkage-dat"},
        {{"--linkage-dat", "a.dat"}, "--linkage-dat needs --linkage-ped"},
        {{"--plink", "set"}, "--plink needs --model"},
        {{"--model", "0.1,0,1,1", "fam.txt"}, "--model needs --plink"},
        {{"--freq", "set.frq", "fam.txt"}, "--freq needs --plink"},
        {{"--plink", "set", "--model", "0.1,0,1"}, "four numbers"},
        {{"--plink", "set", "--model", "0.1,0,1,1,1"}, "--model needs FREQ"},
        {{"--plink", "set", "--model", "0,0,1,1"}, "--model needs FREQ"},
        {{"--plink", "set", "--model", "0.1,0,1.5,1"}, "--model needs FREQ"},
    };
    for (const auto& [words, message] : bad) {
        parse_result r = parse(words);
        EXPECT_EQ(r.outcome, parse_outcome::bad) << words[0];
        EXPECT_NE(r.message.find(message), std::string::npos) << r.message;
    }
}

TEST(linkprep_options, the_run_limits_and_their_defaults)
{
    parse_result r = parse({"--run", "fam.txt"});
    EXPECT_EQ(r.options.max_pedigrees, 150);
    EXPECT_EQ(r.options.max_persons, 1000);
    // A typed --timeout 0 is refused, so 0 in this field means that the option was not given.
    EXPECT_EQ(r.options.timeout, 0);
    r = parse({"--run", "--max-pedigrees", "7", "--max-persons", "2000", "--timeout", "60", "--resume",
               "--wipe-inconsistent", "fam.txt"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_EQ(r.options.max_pedigrees, 7);
    EXPECT_EQ(r.options.max_persons, 2000);
    EXPECT_EQ(r.options.timeout, 60);
    EXPECT_TRUE(r.options.resume);
    EXPECT_TRUE(r.options.wipe_inconsistent);
}

// --plan is --run with the units written out; --execute and --collect
// take only where, and the plan holds the rest.
TEST(linkprep_options, the_steps_of_a_plan)
{
    parse_result r = parse({"--plan", "p", "--two-point", "--jobs", "20", "fam.txt", "AFF"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_EQ(r.options.plan_dir, "p");
    EXPECT_TRUE(r.options.run);
    EXPECT_EQ(r.options.jobs, 20);

    // --execute accepts --program-dir and needs no records, while --collect refuses the same
    // option in the list below.
    r = parse({"--program-dir", "/opt/fl", "--execute", "p/units/0001"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_EQ(r.options.execute_unit, "p/units/0001");
    EXPECT_EQ(r.options.program_dir, "/opt/fl");
    EXPECT_TRUE(r.options.records.empty());

    r = parse({"--collect", "p", "--partial", "-o", "out.d/scan.v2"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_EQ(r.options.collect_dir, "p");
    EXPECT_TRUE(r.options.partial);
    // The flag separates a typed -o from an output name that was not chosen. The typed name is cut
    // like the others: out.d/scan.v2 becomes out.d/scan.
    EXPECT_TRUE(r.options.output_given);
    EXPECT_EQ(r.options.output, "out.d/scan");

    r = parse({"--collect", "p"});
    ASSERT_EQ(r.outcome, parse_outcome::run) << r.message;
    EXPECT_FALSE(r.options.output_given);

    // The rows hold an empty folder name, a plan without records, and options that belong to
    // another step. Each needs at least two words, because the failure text prints words[1].
    for (const auto& words : std::vector<std::vector<std::string>>{{"--plan", "", "fam.txt", "AFF", "D1S1"},
                                                                   {"--plan", "p"},
                                                                   {"--execute", "u", "-o", "x"},
                                                                   {"--execute", "u", "--partial"},
                                                                   {"--collect", "p", "--program-dir", "bin"},
                                                                   {"--collect", "p", "--plot", "x.svg"},
                                                                   {"--collect", ""}}) {
        r = parse(words);
        EXPECT_EQ(r.outcome, parse_outcome::bad) << words[0] << " " << words[1];
    }
}

TEST(linkprep_options, script_file_names_keep_the_base_before_their_first_stop)
{
    // The form is part of the ending, so an lsp and a setup script for one base do not overwrite
    // each other.
    EXPECT_EQ(script_file_name("out/Fam", script_form::dos), "out/Fam.BAT");
    EXPECT_EQ(script_file_name("out/Fam", script_form::lsp), "out/Fam.lsp.sh");
    EXPECT_EQ(script_file_name("out/Fam", script_form::setup), "out/Fam.setup.sh");
}

} // namespace
