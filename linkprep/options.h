#pragma once
// The command line of linkprep: options, RECORDS and the locus names.

#include <cstdint>
#include <string>
#include <vector>

#include "linkprep/map_function.h"

enum class script_form { dos, lsp, setup };

// The runs of --run: one MLINK run over all loci, one per marker against
// the first locus, LINKMAP's runs along the map, or a multipoint scan of
// LINKMAP windows along a map of the markers.
enum class analysis_kind { all_loci, two_point, linkmap, multipoint };

// Where the persons come from: fixed-column records, a LINKAGE pedigree
// file with its parameter file, or a PLINK text set.
enum class input_form { records, linkage, plink };

// The study input options, and the map, in one place.
struct study_options {
    input_form form = input_form::records;
    std::string linkage_ped;
    std::string linkage_dat;
    std::string plink_prefix;
    // --model FREQ,F0,F1,F2: the disease allele's frequency and the
    // penetrances with 0, 1 and 2 disease alleles.
    bool model_given = false;
    double model[4] = {0, 0, 0, 0};
    // PLINK .frq frequencies instead of founder counts.
    std::string freq_file;
    std::string map_file;
    // --loop-breaker FAMILY/PERSON, in the order given: these files have no
    // column to mark a breaker in.
    std::vector<std::string> loop_breakers;
};

struct linkprep_options {
    std::string records;
    std::vector<std::string> loci;
    std::string library;
    // As given, or RECORDS cut at the first full stop of its last component.
    std::string output;
    bool ppd_layout = true;
    std::vector<float> thetas;
    bool thetas_given = false;
    double theta_start = 0.0;
    double theta_increment = 0.1;
    double theta_stop = 0.4;
    float ratio = 1.0f;
    bool mlink_only = false;
    // In the order asked for, each form once; empty means the default.
    std::vector<script_form> scripts;
    bool scripts_given = false;
    bool no_scripts = false;
    std::string program_dir;
    int16_t linkmap_option = 1;
    bool write_condense_key = true;
    bool linkage_files = false;
    bool run = false;
    analysis_kind run_kind = analysis_kind::all_loci;
    // Runs at once; 0 means one per processor.
    int jobs = 0;
    // With --multipoint: markers per window, the step of the trait's
    // positions in cM, and the map function; the map is --map.
    int window = 3;
    double step = 2.0;
    map_function mapping = map_function::haldane;
    // With --run: the programs' limits on the families of one run.
    long max_pedigrees = 150;
    long max_persons = 1000;
    // With --run: keep the units that an earlier run of the same analysis
    // finished in BASE.runs.
    bool resume = false;
    // With --run: set a locus with Mendelian errors to unknown in each
    // nuclear family concerned, instead of stopping.
    bool wipe_inconsistent = false;
    // With --run: seconds for each unit of the analysis; 0 is no limit.
    long timeout = 0;
    // With --run: the file of the plot pages, .svg, .png or .pdf.
    std::string plot;
    // With --run --two-point or --multipoint: the figure of the whole scan.
    std::string scan_plot;
    // --draw: the file of the drawings, .svg, .png or .pdf; empty for none.
    std::string draw;
    // The loci whose genotypes go under the symbols.
    std::vector<std::string> draw_markers;
    // Only these families are drawn; all when empty.
    std::vector<std::string> draw_families;
    // The affection locus of the drawings; empty: the first locus named.
    std::string trait;
    // No summary on standard output.
    bool quiet = false;
    study_options input;
    // Set by the run: a two-point scan of the trait against every marker,
    // whose runs bring their own files.
    bool scan = false;
    // --plan: the folder of the units, written instead of running them
    // (run is set too, since everything else is as for --run).
    std::string plan_dir;
    // --execute: the folder of the one unit to run.
    std::string execute_unit;
    // --collect: the plan's folder; partial writes what is in.
    std::string collect_dir;
    bool partial = false;
    // -o was given (for --collect, which otherwise takes the plan's base).
    bool output_given = false;
};

// What the command line asks for.
enum class parse_outcome { run, help, version, bad };

struct parse_result {
    parse_outcome outcome = parse_outcome::run;
    linkprep_options options;
    // For `bad`: the message, ending in a line feed.
    std::string message;
};

parse_result parse_options(int argc, char** argv);

// The text --help prints.
const char* usage_text();
const char* version_text();

// A scan without its fractions writes no files of one run over all loci
// unless asked for; applied again when a scan's markers are found.
void apply_scan_defaults(linkprep_options& o);

// The file name of a script form: BASE.BAT, BASE.lsp.sh or BASE.setup.sh.
std::string script_file_name(const std::string& base, script_form form);
