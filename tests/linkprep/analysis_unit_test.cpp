/*
 * Checks the texts that carry a unit of work between planning, execution and collection.
 * Descriptions and outcomes are written, read back and compared, and outcomes are also offered
 * under the wrong key or as the wrong kind. A set of descriptions is then turned back into a plan,
 * which works only if the units form a complete grid of runs and batches with the same families in
 * every run. The last test reduces a program's log to the lines that explain a failure.
 */
#include "linkprep/analysis_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkprep/unit_execution.h"

namespace {

// The loci and the shown name follow from the run and the key from the number, so units of one run
// agree: unit(3, 2, 1, ...) is of AFF M2 with key k3. Pedigrees and family words are parallel
// lists and need the same length.
unit_description unit(int number, int run, int batch, std::vector<int32_t> pedigrees,
                      std::vector<std::string> words)
{
    unit_description d;
    d.number = number;
    d.run = run;
    d.batch = batch;
    d.loci = {"AFF", "M" + std::to_string(run)};
    d.shown = "AFF M" + std::to_string(run);
    d.pedigrees = std::move(pedigrees);
    d.families = std::move(words);
    d.unknown = "/usr/bin/unknown";
    d.program = "/usr/bin/mlink";
    d.key = "k" + std::to_string(number);
    return d;
}

// Two runs of two batches: families 1, 2 and then 3.
std::vector<unit_description> four_units()
{
    // Numbers go run by run and batch by batch: number = (run - 1) x 2 + batch, so unit 3 is run
    // 2, batch 1. Both runs hold the same families in the same batches.
    return {unit(1, 1, 1, {1, 2}, {"A", "B"}), unit(2, 1, 2, {3}, {"C"}), unit(3, 2, 1, {1, 2}, {"A", "B"}),
            unit(4, 2, 2, {3}, {"C"})};
}

} // namespace

TEST(unit_description, reads_back_what_it_writes)
{
    unit_description d = unit(7, 3, 2, {5, 6}, {"SMITH", "JONES"});
    d.kind = unit_kind::linkmap;
    d.varied = 2;
    d.timeout = 30;
    unit_description read;
    std::string message;
    ASSERT_TRUE(read_description(description_text(d), "unit.txt", read, message)) << message;
    EXPECT_EQ(description_text(read), description_text(d));
    // Equal texts would not show a field that the writer leaves out, so some fields are compared
    // directly as well.
    EXPECT_EQ(read.kind, unit_kind::linkmap);
    EXPECT_EQ(read.families, (std::vector<std::string>{"SMITH", "JONES"}));
    EXPECT_FALSE(read_description("linkprep unit\nunit\t1\n", "u/unit.txt", read, message));
    EXPECT_EQ(message.substr(0, 12), "u/unit.txt: ");
    EXPECT_FALSE(read_description("something else\n", "u/unit.txt", read, message));
    EXPECT_EQ(message, "u/unit.txt:1: not a line of a unit description");
}

TEST(unit_outcome, is_taken_only_for_its_key)
{
    unit_outcome done;
    done.ok = true;
    done.outfile = "LINKAGE\nTHETAS 0.5\n";
    unit_outcome read;
    ASSERT_TRUE(read_outcome(result_text("abc", done), "abc", true, read));
    EXPECT_EQ(read.outfile, done.outfile);
    // One letter of difference in the key is enough to refuse an otherwise good result.
    EXPECT_FALSE(read_outcome(result_text("abc", done), "abd", true, read));
    unit_outcome failed;
    failed.program = "mlink";
    failed.pedigree = 4;
    failed.message = "ended with status 1:\nProblem with malloc";
    ASSERT_TRUE(read_outcome(failure_text("abc", failed), "abc", false, read));
    // The same object took a successful outcome above, so reading a failure has to leave ok false
    // in it.
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.pedigree, 4);
    // The line break in the message comes back as a space, which keeps the message on one line.
    EXPECT_EQ(read.message, "ended with status 1: Problem with malloc");
    // The flag says which kind is wanted: a failure is not taken as a result even under the right
    // key.
    EXPECT_FALSE(read_outcome(failure_text("abc", failed), "abc", true, read));
}

TEST(plan_of_units, rebuilds_the_plan_and_the_families_in_any_order)
{
    std::vector<unit_description> units = four_units();
    // Unit 4 now comes first and unit 1 last, so the plan has to be ordered by number and not by
    // position in the list.
    std::swap(units[0], units[3]);
    analysis_plan plan;
    std::vector<run_family> families;
    std::string message;
    ASSERT_TRUE(plan_of_units(units, plan, families, message)) << message;
    ASSERT_EQ(plan.runs.size(), 2u);
    ASSERT_EQ(plan.batches.size(), 2u);
    EXPECT_EQ(plan.runs[1].shown, "AFF M2");
    // Batch 1 holds families 0 and 1, so batch 2 starts at index 2.
    EXPECT_EQ(plan.batches[1].first, 2u);
    // Each family occurs in one unit of both runs but is listed once.
    ASSERT_EQ(families.size(), 3u);
    EXPECT_EQ(families[2].word, "C");
    EXPECT_EQ(plan.units[3].run, 1u);
    EXPECT_EQ(plan.units[3].batch, 1u);
}

TEST(plan_of_units, refuses_units_that_make_no_whole_plan)
{
    std::vector<unit_description> missing = four_units();
    missing.pop_back();
    std::vector<unit_description> other = four_units();
    // Unit 4 is batch 2 of run 2; unit 2, the same batch in run 1, holds pedigree 3, so the two
    // runs disagree.
    other[3].pedigrees = {4};
    std::vector<unit_description> gap = four_units();
    // The runs become 1, 1, 3, 3. The count is still four units, and it is the jump past run 2
    // that is refused.
    gap[2].run = gap[3].run = 3;
    const std::pair<std::vector<unit_description>, const char*> cases[] = {
        {missing, "3 units for 2 runs of 2 batches"},
        {other, "unit 4 holds other families than batch 2 of run 1"},
        {gap, "unit 3 is of run 3, after run 1"},
    };
    for (const auto& [units, expected] : cases) {
        analysis_plan plan;
        std::vector<run_family> families;
        std::string message;
        EXPECT_FALSE(plan_of_units(units, plan, families, message));
        EXPECT_EQ(message, expected);
    }
}

TEST(explaining_lines, are_the_programs_words_after_its_banner)
{
    // Banner, constants and the allele diagnosis come first and must be dropped; the four lines
    // from "Problem with malloc" on are the ones to keep, joined by semicolons.
    const std::string log =
        "\nProgram LINKMAP version  5.10 (1-Feb-1991)\n\n"
        "The program constants are set to the following maxima:\n"
        "     8 loci in mapping problem (maxlocus)\n"
        " 0.00000 frequency for elimination of heterozygotes (minfreq)\n\n"
        "YOU ARE USING LINKAGE (V5.1 (1-Feb-1991)) WITH  4-POINT\n"
        "YOU ARE USING FASTLINK (V4.1P (6-Oct-1997)) AUTOSOMAL DATA\n"
        "ALLELE DIAGNOSIS: pedigree 1 does not use all alleles at locus index 2\n"
        "Problem with malloc, probably not enough space\n"
        "Problem occurred when allocating indpool\n\n"
        "maximum number of haplotypes needed is 8640\n"
        "6 alleles are needed at locus 6\n";
    EXPECT_EQ(explaining_lines(log),
              "Problem with malloc, probably not enough space; Problem occurred when allocating indpool; maximum "
              "number of haplotypes needed is 8640; 6 alleles are needed at locus 6");
    EXPECT_EQ(explaining_lines(""), "no output");
    // Cut before the diagnosis, the log has only its banner, which is told apart from a log with
    // no output at all.
    EXPECT_EQ(explaining_lines(log.substr(0, log.find("ALLELE DIAGNOSIS"))),
              "nothing after its banner of constants");
    // A line of control bytes is quoted short and printable.
    EXPECT_EQ(explaining_lines(std::string(300, '\x01')), std::string(160, '?') + "...");
}
