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

// Draws one page per run into the files that plot_files names, analysing
// each run first. The pages are drawn into temporary files beside them and
// take their names only when every page is drawn, so a failure leaves older
// files as they were.
plot_outcome plot_runs(const std::vector<run_lods>& runs, const std::string& path,
                       const plot_options& options = {});

// The same from pages already taken from the analyses.
plot_outcome plot_pages(const std::vector<run_page>& pages, const std::string& path,
                        const plot_options& options = {});
