#pragma once
// The command line of linkprep: options, RECORDS and the locus names.

#include <cstdint>
#include <string>
#include <vector>

enum class script_form { dos, lsp, setup };

// The runs of --run: one MLINK run over all loci, one per marker against
// the first locus, or LINKMAP's runs along the map.
enum class analysis_kind { all_loci, two_point, linkmap };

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
    // No summary on standard output.
    bool quiet = false;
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
