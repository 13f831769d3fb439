#pragma once
// Plots of the runs of a lod table, one page per run, drawn with PLplot:
// the lod curves against the run's points (the total under homogeneity,
// the HLOD maximised over α, and each family's lod, faint), and the α × θ
// surface of ln L, shaded, with its maximum marked. The analysis is
// hetlod's own.

#include <string>
#include <vector>

#include "hetlod/plot/plot_output.h"
#include "hetlod/plot/run_page.h"
#include "hetlod/run_lods.h"

// Draws one page per run for the files that plot_files names, analysing
// each run first, into `files`: the files the caller staged for them in
// that order, to be put in place with its other outputs.
plot_outcome plot_runs(const std::vector<run_lods>& runs, const std::string& path,
                       const std::vector<std::string>& files, const plot_options& options = {});

// The same from pages already taken from the analyses.
plot_outcome plot_pages(const std::vector<run_page>& pages, const std::string& path,
                        const std::vector<std::string>& files, const plot_options& options = {});
