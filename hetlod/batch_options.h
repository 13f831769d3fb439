#pragma once
// The command line of hetlod: none for the dialogue, a lone --help or
// --version, or batch mode's options and lod tables.

#include <optional>
#include <string>
#include <vector>

#include "hetlod/analysis.h"

struct batch_options {
    std::vector<std::string> tables;
    std::string report; // empty: standard output
    std::string tsv;
    std::string families; // each family's posterior probability of linkage
    std::string plot;
    std::string scan_plot;
    std::optional<double> support;
    double alpha_step = default_alpha_step;
    bool lod_tables = false;
    int plot_width = 1200;
    int plot_height = 600;
};

struct command {
    enum class kind { dialogue, help, version, batch, error };
    kind what = kind::dialogue;
    batch_options options;
    std::string message; // for an error, complete with its line break
};

command parse_command(int argc, char** argv);
