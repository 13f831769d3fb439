/*
 * Turns the command line into a parse_result. parse_options reads the arguments with getopt_long
 * into linkprep_options, and judges combinations only after the loop, since options may come in
 * any order; the first error ends the parse through bad. --execute and --collect leave early
 * through finish_plan_step, which accepts a short list of options. For the rest,
 * finish_study_options settles the input form, then the operands are taken, conflicts are refused
 * and the defaults that depend on other options are filled in. Those last steps read what earlier
 * ones set, so their order has to be kept.
 */
#include "linkprep/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "hetlod/plot/lod_plot.h"
#include "support/file_names.h"

namespace {

// A whole decimal number from low to high, and nothing else; none otherwise.
std::optional<long> whole_number(const char* text, long low, long high)
{
    // strtol leaves end at the first character it did not use; a full stop or letter after the
    // digits, as in "3x", therefore fails the test below.
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number fail.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    // The empty text needs its own test: strtol returns 0 for it with end at the terminator, which
    // looks like a complete number.
    if (*text == '\0' || *end != '\0' || errno != 0 || n < low || n > high)
        return std::nullopt;
    return n;
}

// The defaults and ranges quoted here are plain text. Changing a default in linkprep_options or a
// limit in parse_options means changing this text too.
const char usage[] =
    "Usage: linkprep [options] RECORDS [LOCUS...]\n"
    "  or:  linkprep [options] --linkage-ped FILE --linkage-dat FILE [LOCUS...]\n"
    "  or:  linkprep [options] --plink PREFIX --model FREQ,F0,F1,F2 [LOCUS...]\n"
    "  or:  linkprep [options] --plan DIR RECORDS [LOCUS...]\n"
    "  or:  linkprep [--program-dir DIR] --execute UNIT\n"
    "  or:  linkprep --collect DIR [-o BASE] [--partial]\n"
    "Prepares a LINKAGE analysis from fixed-column person records, a LINKAGE\n"
    "pedigree file with its parameter file, or a PLINK text set.\n"
    "\n"
    "RECORDS holds one or more families; persons are gathered by the first\n"
    "word of the family columns (1-8). LOCUS... are the locus names in analysis\n"
    "order; the first is the one LINKMAP moves along the map of the others.\n"
    "Without names, linkprep lets you pick the loci in a window when standard\n"
    "input and output are terminals, and otherwise prints the locus table of\n"
    "the first family and exits.\n"
    "\n"
    "Options:\n"
    "  -l, --library PATH      locus library (default: $LOCUSLIB, else LOCUSDAT.DAT)\n"
    "  -o, --output BASE       base of the output names (default: RECORDS up to\n"
    "                          the first full stop of its file name)\n"
    "      --layout ped|ppd    pedigree file layout (default: ppd)\n"
    "      --thetas LIST       the n-2 recombination fractions between the map\n"
    "                          loci, separated by commas\n"
    "      --theta-start R     MLINK's first fraction between loci 1 and 2 (0.0)\n"
    "      --theta-increment R MLINK's step (0.1)\n"
    "      --theta-stop R      MLINK's last fraction (0.4)\n"
    "      --ratio R           LINKMAP's recombination ratio (1.0)\n"
    "      --mlink             one MLINK run, also with more than two loci\n"
    "      --script FORM       write an analysis script: setup (the default\n"
    "                          without --linkage-files), lsp or dos; may be\n"
    "                          repeated\n"
    "      --no-script         write no script\n"
    "      --program-dir DIR   folder of the LINKAGE programs in the scripts, and\n"
    "                          of fastlink's programs for --run (default: PATH)\n"
    "      --linkmap-option N  second number of the setup script's linkmap line (1)\n"
    "      --no-key            do not write BASE.KEY nor add to CONDENSE.KEY\n"
    "      --linkage-files     also write datafile.dat and pedfile.dat, ready for\n"
    "                          unknown and mlink; then no script is written\n"
    "                          unless --script asks for one. The Unix scripts\n"
    "                          remove pedfile.dat when they start, and both\n"
    "                          files when they end (unless given nodelete); the\n"
    "                          DOS script deletes both after each run (unless\n"
    "                          given NODELETE)\n"
    "      --run               write the files as --linkage-files does, then run\n"
    "                          fastlink's unknown and mlink on them: one MLINK\n"
    "                          run with every named locus\n"
    "      --two-point         with --run: the first locus against each of the\n"
    "                          others in turn, one MLINK run per marker; with\n"
    "                          the first locus alone, against every other locus\n"
    "                          of the records, in record order\n"
    "      --linkmap           with --run: LINKMAP runs, the first locus moved\n"
    "                          along the map of the others\n"
    "      --multipoint[=W]    with --run and --map: a multipoint scan, the first\n"
    "                          locus moved along the map of the others in\n"
    "                          LINKMAP windows of W adjacent markers (2 to 4,\n"
    "                          default 3)\n"
    "      --step CM           with --multipoint: the trait's positions CM apart\n"
    "                          from each chromosome's first marker (2)\n"
    "      --map-function F    with --multipoint: haldane (the default) or\n"
    "                          kosambi, from map distances to fractions\n"
    "      --jobs N            with --run: at most N runs at once (default: the\n"
    "                          number of processors)\n"
    "      --max-pedigrees N   with --run: at most N families in one run of the\n"
    "                          programs (150); larger studies are run in batches\n"
    "      --max-persons N     with --run: at most N persons in one run (1000)\n"
    "      --resume            with --run: keep the units that an interrupted run\n"
    "                          of the same inputs and options finished in\n"
    "                          BASE.runs, and run only the others\n"
    "      --wipe-inconsistent with --run: set a locus with Mendelian errors to\n"
    "                          unknown in each nuclear family concerned, and go\n"
    "                          on (default: stop before any program runs)\n"
    "      --timeout SECONDS   with --run: end a unit of the analysis (unknown\n"
    "                          and mlink or linkmap on one batch) that runs\n"
    "                          longer (default: no limit)\n"
    "      --plot FILE         with --run: one page per run, as hetlod draws it;\n"
    "                          the extension (.svg, .png, .pdf) picks the format\n"
    "      --scan-plot FILE    with --run --two-point or --multipoint: one figure\n"
    "                          of the whole scan, the lod and the HLOD along each\n"
    "                          chromosome; .svg, .png or .pdf\n"
    "      --draw FILE         draw every family as prepared: .pdf one page per\n"
    "                          family, .svg and .png one file per family,\n"
    "                          STEM-FAMILY.EXT\n"
    "      --draw-markers LIST the loci, separated by commas, whose genotypes\n"
    "                          are written under each symbol\n"
    "      --draw-family WORD  draw only this family; may be repeated\n"
    "      --trait LOCUS       the affection locus whose status the symbols show\n"
    "                          (default: the first locus named)\n"
    "      --plan DIR          as --run, but write the units of the analysis into\n"
    "                          DIR, with commands.txt, slurm.sbatch and\n"
    "                          README.txt for GNU parallel or Slurm, and run\n"
    "                          nothing; --jobs is the array's throttle (50)\n"
    "      --execute UNIT      run one unit of a plan (DIR/units/NNNN)\n"
    "      --collect DIR       write the outputs of --run from the units of the\n"
    "                          plan in DIR (-o names another base)\n"
    "      --partial           with --collect: write what the units that are in\n"
    "                          give, marked partial, when others are missing\n"
    "  -q, --quiet             print no summary of the files written, nor the\n"
    "                          analysis summary of --run\n"
    "  -h, --help              show this text and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Inputs other than RECORDS (exactly one input form per run):\n"
    "      --linkage-ped FILE  a LINKAGE pedigree file before pointers ...\n"
    "      --linkage-dat FILE  ... and the parameter file of its loci\n"
    "      --plink PREFIX      a PLINK text set PREFIX.ped and PREFIX.map; the\n"
    "                          affection column is the locus TRAIT\n"
    "      --model FREQ,F0,F1,F2   with --plink: the disease allele's frequency\n"
    "                          and the penetrances with 0, 1 and 2 of them\n"
    "      --freq FILE         with --plink: allele frequencies from a PLINK .frq\n"
    "                          file instead of counts in the typed founders\n"
    "      --map FILE          marker positions (chromosome, name, cM, bp) for\n"
    "                          any input form; BASE.lods.tsv then gives them,\n"
    "                          and --multipoint needs it\n"
    "      --loop-breaker FAMILY/PERSON  the breaker of a loop of that family,\n"
    "                          for --plink or --linkage-ped; once per loop\n"
    "With --run --two-point and no locus but the trait named, the trait is run\n"
    "against every marker, in map order.\n"
    "\n"
    "Files written, all at the end of a run that succeeded:\n"
    "  BASE.PAR                the locus part of the LINKAGE parameter file\n"
    "  BASE.PPD or BASE.PED    the pedigree file, every family in turn\n"
    "  base.par, base.ppd      copies under the names the Unix scripts use\n"
    "  BASE.setup.sh, BASE.lsp.sh, BASE.BAT   the analysis scripts\n"
    "  BASE.FAM                the family key (number and family word), written\n"
    "                          when the family words are not all distinct numbers\n"
    "  BASE.KEY                the allele key of the loci this run condensed\n"
    "  CONDENSE.KEY            next to the outputs: every run's keys, this run's\n"
    "                          added at its end; older keys are never removed\n"
    "  datafile.dat, pedfile.dat   with --linkage-files or --run\n"
    "  BASE.lods.tsv, BASE.summary.txt, BASE.scan.tsv, BASE.RUN.hetlod   with --run\n"
    "  the drawings            with --draw\n"
    "  the scan figure         with --scan-plot\n"
    "  BASE.mendel.tsv         with --run, the Mendelian errors found; written\n"
    "                          also when they stop the run\n"
    "  BASE.runs/              with --run, the units of the analysis, removed\n"
    "                          once the whole run has succeeded\n"
    "  BASE.scan.tsv           with --multipoint: each position's lod, HLOD and\n"
    "                          alpha, and the window that scored it\n"
    "A run that fails writes none of them and leaves older files as they were.\n"
    "On success a summary on standard output names the files, the number of\n"
    "pedigrees and persons, the loci, the loop breakers and the added parents.\n"
    "\n"
    "The notes \"Adding ..., father of ...\" and \"Adding ..., mother of ...\" tell\n"
    "of parents added to a family; they do not end the run. Errors end it with\n"
    "their code: 1 for a bad option or an unknown locus, 2 for bad or missing\n"
    "input, 3 for a phenotype with too many alleles, 4 when a run of --run\n"
    "failed (the others' results are written) or a family could not be drawn\n"
    "(the others are drawn), 6 when units of a plan that --collect reads have\n"
    "no result yet.\n";

// Codes for options without a short letter. Starting at 256 keeps them clear of every character
// code, so one switch can take them together with 'l', 'o' and the ':' and '?' that getopt_long
// returns.
enum long_only {
    layout = 256,
    thetas,
    theta_start,
    theta_increment,
    theta_stop,
    ratio,
    mlink,
    script,
    no_script,
    program_dir,
    linkmap_option,
    no_key,
    linkage_files,
    run,
    two_point,
    linkmap_runs,
    jobs,
    plot,
    scan_plot,
    draw,
    draw_markers,
    draw_family,
    trait,
    linkage_ped,
    linkage_dat,
    plink_set,
    model,
    freq,
    map,
    loop_breaker,
    multipoint,
    step,
    map_function_option,
    max_pedigrees,
    max_persons,
    resume,
    wipe_inconsistent,
    timeout,
    plan,
    execute,
    collect,
    partial
};

// The null third field makes getopt_long return the code in the fourth. It also accepts
// unambiguous abbreviations of long names, so a new option can make a shortened form that worked
// before ambiguous. The entry of nulls ends the table and must stay last.
const option long_options[] = {
    {"library", required_argument, nullptr, 'l'},
    {"output", required_argument, nullptr, 'o'},
    {"layout", required_argument, nullptr, layout},
    {"thetas", required_argument, nullptr, thetas},
    {"theta-start", required_argument, nullptr, theta_start},
    {"theta-increment", required_argument, nullptr, theta_increment},
    {"theta-stop", required_argument, nullptr, theta_stop},
    {"ratio", required_argument, nullptr, ratio},
    {"mlink", no_argument, nullptr, mlink},
    {"script", required_argument, nullptr, script},
    {"no-script", no_argument, nullptr, no_script},
    {"program-dir", required_argument, nullptr, program_dir},
    {"linkmap-option", required_argument, nullptr, linkmap_option},
    {"no-key", no_argument, nullptr, no_key},
    {"linkage-files", no_argument, nullptr, linkage_files},
    {"run", no_argument, nullptr, run},
    {"two-point", no_argument, nullptr, two_point},
    {"linkmap", no_argument, nullptr, linkmap_runs},
    {"jobs", required_argument, nullptr, jobs},
    {"multipoint", optional_argument, nullptr, multipoint},
    {"step", required_argument, nullptr, step},
    {"map-function", required_argument, nullptr, map_function_option},
    {"plot", required_argument, nullptr, plot},
    {"scan-plot", required_argument, nullptr, scan_plot},
    {"draw", required_argument, nullptr, draw},
    {"draw-markers", required_argument, nullptr, draw_markers},
    {"draw-family", required_argument, nullptr, draw_family},
    {"trait", required_argument, nullptr, trait},
    {"linkage-ped", required_argument, nullptr, linkage_ped},
    {"linkage-dat", required_argument, nullptr, linkage_dat},
    {"plink", required_argument, nullptr, plink_set},
    {"model", required_argument, nullptr, model},
    {"freq", required_argument, nullptr, freq},
    {"map", required_argument, nullptr, map},
    {"loop-breaker", required_argument, nullptr, loop_breaker},
    {"max-pedigrees", required_argument, nullptr, max_pedigrees},
    {"max-persons", required_argument, nullptr, max_persons},
    {"resume", no_argument, nullptr, resume},
    {"wipe-inconsistent", no_argument, nullptr, wipe_inconsistent},
    {"timeout", required_argument, nullptr, timeout},
    {"plan", required_argument, nullptr, plan},
    {"execute", required_argument, nullptr, execute},
    {"collect", required_argument, nullptr, collect},
    {"partial", no_argument, nullptr, partial},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// A whole text as a finite number, or false.
bool real_value(const char* text, double& value)
{
    // Without this the empty text would pass as 0, since strtod uses no characters and end already
    // stands at the terminator.
    if (*text == '\0')
        return false;
    char* end = nullptr;
    // strtod reports a range error only through errno and leaves an older value there otherwise.
    errno = 0;
    value = std::strtod(text, &end);
    // strtod also reads "inf" and "nan", which isfinite turns away. value has been written even
    // when the answer is false, so callers must test the result before using it.
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// 0.5 is the recombination fraction of unlinked loci, the upper end of the range; both ends are
// accepted.
bool fraction(const char* text, double& value)
{
    return real_value(text, value) && value >= 0.0 && value <= 0.5;
}

// Reads "0.1,0.05" as two fractions. A missing piece is an error: "0.1," leaves an empty last
// piece, which fraction refuses. On failure values may hold the pieces read so far.
bool fraction_list(std::string_view text, std::vector<float>& values)
{
    // A repeated --thetas replaces the earlier list and does not add to it.
    values.clear();
    // An empty text is an empty list and not an error, as suits two loci, which have n-2 = 0 map
    // fractions.
    if (text.empty())
        return true;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        // Copied into a string because fraction needs a terminator; a pointer into the argument
        // would run on past the comma.
        std::string piece(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        double v = 0;
        if (!fraction(piece.c_str(), v))
            return false;
        values.push_back(static_cast<float>(v));
        // The piece just read was the last one, so the list is complete. Testing the comma after
        // the piece is what lets a text without commas count as a list of one.
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

// Names separated by commas, none of them empty.
bool name_list(std::string_view text, std::vector<std::string>& names)
{
    // As with --thetas, the last list given is the one that holds.
    names.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string_view piece = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        // Refuses "A,,B", "A," and the empty text alike; unlike fraction_list there is no empty
        // list.
        if (piece.empty())
            return false;
        names.emplace_back(piece);
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

struct script_name_entry {
    const char* word;
    script_form form;
};
const script_name_entry script_words[] = {{"dos", script_form::dos},
                                          {"lsp", script_form::lsp},
                                          {"setup", script_form::setup}};

// The study input options: the message of a bad one, else empty.
std::string study_option(int c, const char* arg, study_options& in)
{
    // Called only for the input options; a code not listed here would return the empty message,
    // which reads as success. A repeated file option replaces the earlier value, while loop
    // breakers add up.
    switch (c) {
    case linkage_ped:
        in.linkage_ped = arg;
        break;
    case linkage_dat:
        in.linkage_dat = arg;
        break;
    case plink_set:
        in.plink_prefix = arg;
        break;
    case model: {
        std::string_view text(arg);
        int n = 0;
        // n is the index of the current number. The break after the last piece skips the
        // increment, so "0.01,0,0.5,1" ends with n at 3, which is what the test after the loop
        // wants. Three numbers end with n at 2 and get the second message.
        for (std::size_t start = 0; n < 5; ++n) {
            const std::size_t comma = text.find(',', start);
            const std::string piece(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
            double v = 0;
            // n == 4 is tested first, so a fifth piece is refused before it could be stored past
            // the fourth number. Only the frequency, at n 0, excludes its end points: 0 and 1 are
            // valid penetrances.
            if (n == 4 || !real_value(piece.c_str(), v) || v < 0.0 || v > 1.0 ||
                (n == 0 && (v <= 0.0 || v >= 1.0)))
                return std::string(
                           "--model needs FREQ,F0,F1,F2: a frequency above 0 and below 1, then three "
                           "penetrances from 0 to 1, not '") +
                       arg + "'";
            in.model[n] = v;
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        if (n != 3)
            return std::string("--model needs four numbers, FREQ,F0,F1,F2, not '") + arg + "'";
        // A flag of its own, because no value of the four numbers could stand for "not given".
        in.model_given = true;
        break;
    }
    case freq:
        in.freq_file = arg;
        break;
    case map:
        in.map_file = arg;
        break;
    case loop_breaker: {
        const std::string_view text(arg);
        const std::size_t slash = text.find('/');
        // Both sides of the first slash must hold something: "12", "/3" and "12/" are refused and
        // "12/3" is taken. Only the form is checked here, and the text is kept whole.
        if (slash == 0 || slash == std::string_view::npos || slash + 1 == text.size())
            return std::string("--loop-breaker needs FAMILY/PERSON, not '") + arg + "'";
        in.loop_breakers.emplace_back(arg);
        break;
    }
    }
    return {};
}

// Exactly one input form, and the options that go with it.
std::string finish_study_options(study_options& in)
{
    // Either half counts as the linkage form, so that a lone --linkage-ped or --linkage-dat gets a
    // message naming its missing partner and is not read as the records form.
    const bool linkage = !in.linkage_ped.empty() || !in.linkage_dat.empty();
    const bool plink = !in.plink_prefix.empty();
    if (linkage && plink)
        return "--plink and --linkage-ped exclude each other: give one input form";
    if (linkage && (in.linkage_ped.empty() || in.linkage_dat.empty()))
        return in.linkage_ped.empty() ? "--linkage-dat needs --linkage-ped" : "--linkage-ped needs --linkage-dat";
    // When both were given without --plink, only --model is named.
    if (!plink && (in.model_given || !in.freq_file.empty()))
        return in.model_given ? "--model needs --plink" : "--freq needs --plink";
    // Records carry their own breakers, so the option would have two sources to reconcile there.
    if (!plink && !linkage && !in.loop_breakers.empty())
        return "--loop-breaker marks breakers in a --plink or --linkage-ped study; records mark them in column 13";
    // The reverse of the test above: the option pair --plink and --model has to be complete, and
    // only --freq is optional.
    if (plink && !in.model_given)
        return "--plink needs --model FREQ,F0,F1,F2, the trait's model";
    // The tests above leave at most one of the two true; with neither, the study comes from
    // RECORDS.
    in.form = plink ? input_form::plink : linkage ? input_form::linkage : input_form::records;
    return {};
}

// Whatever is neither two_point nor linkmap comes out as --multipoint, so it must not be asked
// about all_loci. The caller tests for that first.
const char* scan_option(analysis_kind kind)
{
    return kind == analysis_kind::two_point ? "--two-point"
           : kind == analysis_kind::linkmap ? "--linkmap"
                                            : "--multipoint";
}

// Adds the program's name and the hint about --help, so callers pass only the bare message. The
// options read so far are dropped: the result starts from a fresh parse_result.
parse_result bad(std::string message)
{
    parse_result r;
    r.outcome = parse_outcome::bad;
    r.message = "linkprep: " + message + "\nTry 'linkprep --help' for more information.\n";
    return r;
}

// Gives the long name also for a short option: 'q' comes out as "--quiet". The test for a null
// name passes over the entry that ends the table.
std::string option_name(int c)
{
    for (const option& e : long_options)
        if (e.name != nullptr && e.val == c)
            return std::string("--") + e.name;
    return "?";
}

// --execute and --collect work on what a plan holds, so they take only
// the options that say where, and no RECORDS nor loci.
parse_result finish_plan_step(parse_result r, const std::vector<int>& seen, bool operands)
{
    // A reference into r, which is this function's own copy, so changes to o are in what it
    // returns.
    linkprep_options& o = r.options;
    if (!o.execute_unit.empty() && !o.collect_dir.empty())
        return bad("--execute and --collect exclude each other");
    // The caller comes here only with at least one of the two set, so no --execute means
    // --collect.
    const bool execute_step = !o.execute_unit.empty();
    const std::string step = execute_step ? "--execute" : "--collect";
    // The codes are those that parse_options collects in seen. A new option is refused for both
    // steps until it is added here. --help and --version need no entry, since they return before
    // anything is collected.
    const std::vector<int> allowed =
        execute_step ? std::vector<int>{execute, program_dir, 'q'} : std::vector<int>{collect, 'o', partial, 'q'};
    // Goes through the options in the order given, so the message names the first one that does
    // not fit.
    for (int c : seen)
        if (std::find(allowed.begin(), allowed.end(), c) == allowed.end())
            return bad(option_name(c) + " cannot be used with " + step + ", which takes " +
                       (execute_step ? "only --program-dir and --quiet" : "only -o, --partial and --quiet") +
                       ": the plan holds the rest");
    if (operands)
        return bad(step + " takes no RECORDS nor loci: the plan holds them");
    if (o.partial && execute_step)
        return bad("--partial needs --collect");
    // This path skips the end of parse_options, where the base is otherwise cut, so it is done
    // here. Without -o the field is left as it was, and output_given tells the difference.
    if (o.output_given)
        o.output = cut_at_first_stop(o.output);
    return r;
}

} // namespace

const char* usage_text()
{
    return usage;
}

const char* version_text()
{
    // LINKPREP_VERSION must be a string literal, as the three pieces are joined when compiling.
    return "linkprep " LINKPREP_VERSION "\n";
}

std::string script_file_name(const std::string& base, script_form form)
{
    // dos and lsp return from the switch. setup leaves it for the return at the end, which gives
    // the function a result on every path.
    switch (form) {
    case script_form::dos:
        return base + ".BAT";
    case script_form::lsp:
        return base + ".lsp.sh";
    case script_form::setup:
        break;
    }
    return base + ".setup.sh";
}

void apply_scan_defaults(linkprep_options& o)
{
    // A scan needs no map: without its fractions the files of a run over all
    // the loci, which need them, are left out unless asked for.
    if ((o.run_kind == analysis_kind::two_point || o.run_kind == analysis_kind::multipoint) && !o.thetas_given &&
        o.loci.size() > 2) {
        // Two loci need no map fractions, so their files stay. From three on, a run without
        // --thetas comes here, and linkage_files is switched off after --run had switched it on.
        o.linkage_files = false;
        // Scripts named with --script were asked for and stay; a script added by default goes.
        if (!o.scripts_given)
            o.scripts.clear();
    }
}

parse_result parse_options(int argc, char** argv)
{
    parse_result r;
    // Options are filled in place inside r, which is returned at the end; an error path returns
    // the result of bad instead.
    linkprep_options& o = r.options;
    bool output_given = false;
    // Noted apart from the values, because a value can equal its default: "--step 2" without
    // --multipoint must still be refused.
    bool multipoint_bare = false, step_given = false, mapping_given = false;
    // The name of the last option seen that makes sense only with --run. One name is enough for
    // the message, and it cannot be judged before the loop ends, as --run may follow.
    const char* run_only = nullptr;
    // The codes of the options accepted, in order, for finish_plan_step to check.
    std::vector<int> seen;
    // Keeps getopt_long from printing its own messages; errors are reported through bad.
    opterr = 0;
    // In glibc, 0 makes getopt start afresh, so a second call in one process does not go on from
    // where the first one stopped.
    optind = 0;
    int c;
    // "+" stops at the first operand, so locus names are never taken for options.
    while ((c = getopt_long(argc, argv, "+:l:o:qhV", long_options, nullptr)) != -1) {
        double v = 0;
        switch (c) {
        case 'l':
            o.library = optarg;
            if (o.library.empty())
                return bad("--library needs a path");
            break;
        case 'o':
            o.output = optarg;
            // Kept because the default base is taken from the input only after the loop, when no
            // -o was given.
            output_given = true;
            // Compares the base left after the cut with the start of the file name. "out/.x"
            // leaves "out/", as long as its folder part, so no name remains; "out/fam.v1" leaves
            // "out/fam" and passes.
            if (cut_at_first_stop(o.output).size() == last_component_start(o.output))
                return bad("--output needs a base name, not '" + o.output + "'");
            break;
        case layout:
            // Sets only the flag. What the ped layout rules out, such as scripts and --run, is
            // refused after the loop.
            if (std::string_view(optarg) == "ppd")
                o.ppd_layout = true;
            else if (std::string_view(optarg) == "ped")
                o.ppd_layout = false;
            else
                return bad(std::string("--layout is ped or ppd, not '") + optarg + "'");
            break;
        case thetas:
            // The number of fractions is not compared with the loci here, since the locus names
            // come after the options.
            if (!fraction_list(optarg, o.thetas))
                return bad(std::string("--thetas needs recombination fractions from 0 to 0.5 "
                                       "separated by commas, not '") +
                           optarg + "'");
            // Set also for an empty list, so that apply_scan_defaults sees that the map was given
            // on purpose.
            o.thetas_given = true;
            break;
        case theta_start:
        case theta_stop:
            // Each is checked alone; whether the stop lies below the start is tested after the
            // loop, when both are known.
            if (!fraction(optarg, v))
                return bad(std::string(c == theta_start ? "--theta-start" : "--theta-stop") +
                           " needs a recombination fraction from 0 to 0.5, not '" + optarg + "'");
            (c == theta_start ? o.theta_start : o.theta_stop) = v;
            break;
        case theta_increment:
            // A step of 0 would never get from the first fraction to the last, so it is refused
            // along with negative ones.
            if (!real_value(optarg, v) || v <= 0.0 || v > 0.5)
                return bad(std::string("--theta-increment needs a step above 0 and at most 0.5, not '") + optarg +
                           "'");
            o.theta_increment = v;
            break;
        case ratio:
            if (!real_value(optarg, v) || v <= 0.0 || v > 1e6)
                return bad(std::string("--ratio needs a positive number, not '") + optarg + "'");
            o.ratio = static_cast<float>(v);
            break;
        case mlink:
            o.mlink_only = true;
            break;
        case script: {
            // Looked up in script_words, so a new script form needs an entry there, a file name in
            // script_file_name and a word in this message.
            const script_name_entry* found = nullptr;
            for (const auto& e : script_words)
                if (std::string_view(optarg) == e.word)
                    found = &e;
            if (found == nullptr)
                return bad(std::string("--script is dos, lsp or setup, not '") + optarg + "'");
            o.scripts_given = true;
            // A form named twice is kept once, so "--script dos --script dos" does not list the
            // same file twice. The order of first mention is kept.
            bool have = false;
            for (script_form f : o.scripts)
                have = have || f == found->form;
            if (!have)
                o.scripts.push_back(found->form);
            break;
        }
        case no_script:
            o.no_scripts = true;
            break;
        case program_dir:
            o.program_dir = optarg;
            break;
        case linkmap_option: {
            // 32767 is the largest int16_t, so the cast below loses nothing.
            const std::optional<long> n = whole_number(optarg, 0, 32767);
            if (!n)
                return bad(std::string("--linkmap-option needs a whole number from 0 to 32767, not '") + optarg +
                           "'");
            o.linkmap_option = static_cast<int16_t>(*n);
            break;
        }
        case no_key:
            o.write_condense_key = false;
            break;
        case linkage_files:
            o.linkage_files = true;
            break;
        case run:
            o.run = true;
            break;
        case two_point:
        case linkmap_runs:
        case multipoint: {
            const analysis_kind kind = c == two_point      ? analysis_kind::two_point
                                       : c == linkmap_runs ? analysis_kind::linkmap
                                                           : analysis_kind::multipoint;
            // all_loci stands for no kind chosen yet. Giving the same kind again is accepted,
            // which lets a later --multipoint=W set the window.
            if (o.run_kind != analysis_kind::all_loci && o.run_kind != kind) {
                // Put in the order of the enumeration, so the message is the same whichever option
                // came first.
                const analysis_kind first = std::min(o.run_kind, kind), second = std::max(o.run_kind, kind);
                return bad(std::string(scan_option(first)) + " and " + scan_option(second) +
                           " exclude each other");
            }
            o.run_kind = kind;
            // optarg is null when no "=W" was attached, and must be tested before it is read; the
            // window then keeps the value it had.
            if (c == multipoint && optarg != nullptr) {
                const std::optional<long> n = whole_number(optarg, 2, 4);
                if (!n)
                    return bad(std::string("--multipoint needs a window of 2 to 4 markers, not '") + optarg + "'");
                o.window = static_cast<int>(*n);
            }
            // Holds for the last mention only, so "--multipoint --multipoint=3" does not count as
            // bare. It is used after the loop to catch a window written as a separate word.
            multipoint_bare = c == multipoint && optarg == nullptr;
            break;
        }
        case step:
            // Zero would put every position in the same place, and a negative step would lead away
            // from the map.
            if (!real_value(optarg, v) || v <= 0.0 || v > 100.0)
                return bad(std::string("--step needs a distance in cM above 0 and at most 100, not '") + optarg +
                           "'");
            o.step = v;
            step_given = true;
            break;
        case map_function_option: {
            const std::optional<map_function> f = map_function_named(optarg);
            if (!f)
                return bad(std::string("--map-function is haldane or kosambi, not '") + optarg + "'");
            o.mapping = *f;
            mapping_given = true;
            break;
        }
        case jobs: {
            // The least value is 1, which leaves 0 in o.jobs to mean "not given", both for the
            // test of --run below and for choosing the number of processors.
            const std::optional<long> n = whole_number(optarg, 1, 1024);
            if (!n)
                return bad(std::string("--jobs needs a whole number from 1 to 1024, not '") + optarg + "'");
            o.jobs = static_cast<int>(*n);
            break;
        }
        case plot:
            // The format is settled from the extension now, so a wrong one ends the command before
            // any analysis is run.
            if (!plot_format_of(optarg))
                return bad(std::string("--plot needs a file ending in .svg, .png or .pdf, not '") + optarg + "'");
            o.plot = optarg;
            break;
        case scan_plot:
            if (!plot_format_of(optarg))
                return bad(std::string("--scan-plot needs a file ending in .svg, .png or .pdf, not '") + optarg +
                           "'");
            o.scan_plot = optarg;
            // --plot does not set run_only: it is tested by name after the loop, together with
            // --jobs and the kinds of run.
            run_only = "--scan-plot";
            break;
        case draw:
            // Besides a known format the name needs a stem, because the drawings of single
            // families are called STEM-FAMILY.EXT. "dir/.png" has none and is refused.
            if (!plot_format_of(optarg) || cut_at_first_stop(optarg).size() == last_component_start(optarg))
                return bad(std::string("--draw needs a file ending in .svg, .png or .pdf, not '") + optarg + "'");
            o.draw = optarg;
            break;
        case draw_markers:
            if (!name_list(optarg, o.draw_markers))
                return bad(std::string("--draw-markers needs locus names separated by commas, not '") + optarg +
                           "'");
            break;
        case draw_family:
            // An empty word could match no family and is more likely an unset shell variable than
            // a wish.
            if (*optarg == '\0')
                return bad("--draw-family needs a family word");
            // Repeated options add up here, while --trait and --draw-markers keep the last value.
            o.draw_families.emplace_back(optarg);
            break;
        case trait:
            if (*optarg == '\0')
                return bad("--trait needs a locus name");
            o.trait = optarg;
            break;
        case linkage_ped:
        case linkage_dat:
        case plink_set:
        case model:
        case freq:
        case map:
        case loop_breaker:
            // study_option both stores and checks; an empty message means the value was taken.
            if (std::string message = study_option(c, optarg, o.input); !message.empty())
                return bad(message);
            break;
        case max_pedigrees:
        case max_persons:
        case timeout: {
            const char* name = c == max_pedigrees ? "--max-pedigrees"
                               : c == max_persons ? "--max-persons"
                                                  : "--timeout";
            // The upper limit fits a long of 32 bits, so the range is the same on platforms where
            // long is that short.
            const std::optional<long> n = whole_number(optarg, 1, 100000000);
            if (!n)
                return bad(std::string(name) + " needs a whole number from 1 to 100000000, not '" + optarg + "'");
            (c == max_pedigrees ? o.max_pedigrees : c == max_persons ? o.max_persons : o.timeout) = *n;
            // name points to a literal, so it stays valid after this block.
            run_only = name;
            break;
        }
        case resume:
            o.resume = true;
            run_only = "--resume";
            break;
        case wipe_inconsistent:
            o.wipe_inconsistent = true;
            run_only = "--wipe-inconsistent";
            break;
        case plan:
        case execute:
        case collect:
            // The empty string is how the three fields show that their option was not given, so it
            // cannot be accepted as a folder.
            if (*optarg == '\0')
                return bad(option_name(c) + (c == execute ? " needs the folder of a unit" : " needs a folder"));
            (c == plan ? o.plan_dir : c == execute ? o.execute_unit : o.collect_dir) = optarg;
            break;
        case partial:
            o.partial = true;
            break;
        case 'q':
            o.quiet = true;
            break;
        case 'h':
            // Returns at once: options after it are not read and combinations not checked, so help
            // works on an unfinished command line. An error in front of it is still reported
            // first.
            r.outcome = parse_outcome::help;
            return r;
        case 'V':
            r.outcome = parse_outcome::version;
            return r;
        // The ':' after the '+' in the option string makes getopt_long return this for a missing
        // value and keep '?' for an option it does not accept. The option is then the last
        // argument, and optind stands just past it.
        case ':':
            return bad(std::string("option '") + argv[optind - 1] + "' needs a value");
        default:
            return bad(std::string("unknown option '") + argv[optind - 1] + "'");
        }
        // Reached only by options that were accepted, since errors, help and version have
        // returned.
        seen.push_back(c);
    }
    o.output_given = output_given;
    // Must come before the input form is checked: a plan step has no RECORDS and would be refused
    // for that.
    if (!o.execute_unit.empty() || !o.collect_dir.empty())
        return finish_plan_step(std::move(r), seen, optind < argc);
    if (o.partial)
        return bad("--partial needs --collect");
    // From here a plan counts as a run, so the tests that ask for --run accept its options.
    // Whether --run was typed as well has to be tested before o.run is set.
    if (!o.plan_dir.empty()) {
        if (o.run)
            return bad("--run and --plan exclude each other");
        o.run = true;
    }
    // Sets o.input.form, which the handling of the operands below depends on.
    if (std::string message = finish_study_options(o.input); !message.empty())
        return bad(message);
    // Only the records form needs an operand; the others name their input by options and may have
    // no operands at all.
    if (o.input.form == input_form::records && optind >= argc)
        return bad("no RECORDS file given");
    // getopt takes the window only as --multipoint=W; "--multipoint 2 RECORDS"
    // would otherwise read a file named 2.
    if (multipoint_bare && whole_number(argv[optind], 2, 4) && optind + 1 < argc)
        return bad(std::string("write the window as --multipoint=") + argv[optind] + "; '" + argv[optind] +
                   "' would be read as RECORDS");
    // Takes the first operand as the input in the records form alone. Otherwise every operand is a
    // locus name, and o.records gets the prefix or pedigree file, from which the default output
    // base is made.
    if (o.input.form == input_form::records)
        o.records = argv[optind++];
    else
        o.records = o.input.form == input_form::plink ? o.input.plink_prefix : o.input.linkage_ped;
    // The order is kept, as the first locus has a part of its own in the analysis.
    for (; optind < argc; ++optind)
        o.loci.emplace_back(argv[optind]);
    if (o.no_scripts && o.scripts_given)
        return bad("--no-script and --script exclude each other");
    // Tests what was asked for: the default script is added further down and only for the ppd
    // layout.
    if (!o.ppd_layout && o.scripts_given)
        return bad(
            "the analysis scripts copy a pointer-layout (PPD) pedigree file; "
            "--script cannot be used with --layout ped");
    // Has to stand before --run switches linkage_files on. Otherwise --run with the ped layout
    // would be blamed on an option the user never gave; it has its own message below.
    if (!o.ppd_layout && o.linkage_files)
        return bad(
            "unknown and mlink read a pointer-layout (PPD) pedigree file; "
            "--linkage-files cannot be used with --layout ped");
    // Several of these may be present, and the message names one: --jobs first, then --plot, then
    // the kind of run. "--two-point --jobs 4" without --run complains about --jobs.
    if (!o.run && (o.run_kind != analysis_kind::all_loci || o.jobs != 0 || !o.plot.empty()))
        return bad(std::string(o.jobs != 0                               ? "--jobs"
                               : !o.plot.empty()                         ? "--plot"
                               : o.run_kind == analysis_kind::linkmap    ? "--linkmap"
                               : o.run_kind == analysis_kind::multipoint ? "--multipoint"
                                                                         : "--two-point") +
                   " needs --run");
    // Options that only refine a drawing; without --draw they would be ignored in silence, so they
    // are refused.
    if (o.draw.empty() && (!o.draw_markers.empty() || !o.draw_families.empty() || !o.trait.empty()))
        return bad(std::string(!o.draw_markers.empty()    ? "--draw-markers"
                               : !o.draw_families.empty() ? "--draw-family"
                                                          : "--trait") +
                   " needs --draw");
    // Separate from the test above because these options have no value that shows they were given;
    // only run_only remembers them.
    if (!o.run && run_only != nullptr)
        return bad(std::string(run_only) + " needs --run");
    if (!o.ppd_layout && o.run)
        return bad("unknown reads a pointer-layout (PPD) pedigree file; --run cannot be used with --layout ped");
    // The other kinds make no scan: their runs have no series of scores along the chromosomes to
    // draw.
    if (!o.scan_plot.empty() && o.run_kind != analysis_kind::two_point && o.run_kind != analysis_kind::multipoint)
        return bad("--scan-plot draws a scan along the markers; give --two-point or --multipoint");
    // scan_plot is not empty here, so equal names mean that both drawings would claim one output.
    if (!o.scan_plot.empty() && o.scan_plot == o.plot)
        return bad("--plot and --scan-plot name the same file " + o.plot);
    if (o.run_kind == analysis_kind::linkmap && o.mlink_only)
        return bad("--linkmap and --mlink exclude each other");
    if (o.run_kind == analysis_kind::multipoint) {
        // Its windows are retried smaller as fastlink meets its limits, a
        // choice made while the units run, which a plan cannot hand over.
        if (!o.plan_dir.empty())
            return bad("--multipoint runs with --run only; --plan takes two-point, MLINK and --linkmap analyses");
        // --mlink asks for a single MLINK run, while a scan consists of LINKMAP runs.
        if (o.mlink_only)
            return bad("--multipoint and --mlink exclude each other");
        // The windows are made of adjacent markers and the positions lie between them in cM, and
        // both come from the map file.
        if (o.input.map_file.empty())
            return bad("--multipoint needs the markers' map: name it with --map");
        if (!o.plot.empty())
            return bad(
                "--plot draws a page per run, and a multipoint scan's runs are its windows; "
                "draw the scan with --scan-plot");
    } else if (step_given || mapping_given) {
        // With both given, --step is the one named.
        return bad(std::string(step_given ? "--step" : "--map-function") + " needs --multipoint");
    }
    // Stands after the layout test, which must see only what the user gave, and before the default
    // script and apply_scan_defaults, which both depend on it.
    if (o.run)
        o.linkage_files = true;
    // Also catches one value given against the other's default: with the stop at 0.4,
    // "--theta-start 0.45" alone is refused. Equal values pass.
    if (o.theta_stop < o.theta_start)
        return bad("--theta-stop is below --theta-start");
    // The scripts remove the files that --linkage-files writes, so those
    // come without one unless it is asked for.
    if (!o.scripts_given && !o.no_scripts && o.ppd_layout && !o.linkage_files)
        o.scripts.push_back(script_form::setup);
    // Needs the final locus list, and comes after --run has set linkage_files, which it may clear
    // again.
    apply_scan_defaults(o);
    if (!output_given)
        o.output = o.records;
    // Applies to a base from -o and one from the input alike: "data/fam.v2.rec" becomes
    // "data/fam", with the folder kept.
    o.output = cut_at_first_stop(o.output);
    // Only a base taken from the input can fail here, such as "data/.rec", since the loop has
    // already tested -o; the message therefore speaks of RECORDS.
    if (o.output.size() == last_component_start(o.output))
        return bad("RECORDS '" + o.records + "' gives no base name; name one with --output");
    return r;
}
