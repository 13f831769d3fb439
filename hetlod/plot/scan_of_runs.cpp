/*
 * Builds the scan figure from the runs and their pages, paired by index. It refuses a mix of runs
 * with and without map positions, makes one slot per chromosome in drawing order, marks the
 * chromosomes that have location scores, and only then adds points and markers. The marking needs
 * its own pass because a two-point run may come before the location scores that decide whether it
 * gives a point.
 */
#include "hetlod/plot/scan_of_runs.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

namespace {

// The location scores of a run, one point per position; of a position
// scored twice, the larger HLOD, as on the run's page.
void add_location_scores(const run_page& page, figure_chromosome& chromosome)
{
    for (std::size_t j = 0; j < page.x.size(); ++j) {
        const scan_point point{page.x[j], page.total[j], page.hlod[j], page.hlod_alpha[j]};
        // A page holds each position once, so a match comes from another run of the chromosome.
        // The whole point is replaced, which keeps the lod and α with their HLOD.
        auto same = std::find_if(chromosome.points.begin(), chromosome.points.end(),
                                 [&](const scan_point& p) { return p.position == point.position; });
        if (same == chromosome.points.end())
            chromosome.points.push_back(point);
        else if (point.hlod > same->hlod)
            *same = point;
    }
}

} // namespace

std::vector<std::string> chromosome_order(const std::vector<std::string>& given)
{
    std::vector<std::string> names;
    for (const std::string& name : given)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    auto number = [](const std::string& name) {
        char* stop = nullptr;
        const long n = std::strtol(name.c_str(), &stop, 10);
        // An empty name would parse as 0 without its own test; X and 2p are not numbers, as
        // characters remain after parsing.
        return !name.empty() && *stop == '\0' ? n : -1;
    };
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        // X, 10, 2, MT come out as 2, 10, X, MT: two unnumbered names compare as equal, and the
        // stable sort keeps their order.
        const long na = number(a), nb = number(b);
        if (na < 0 || nb < 0)
            return na >= 0 && nb < 0;
        return na < nb;
    });
    return names;
}

std::string marker_of(const run_lods& run)
{
    std::string_view loci = run.loci;
    while (!loci.empty() && (loci.back() == ' ' || loci.back() == '\t'))
        loci.remove_suffix(1);
    // A LINKMAP run is named by its loci, the moving one in brackets.
    if (!run.interval_fractions) {
        // Trailing blanks are gone by now, so the last blank stands just before the last word.
        const std::size_t start = loci.find_last_of(" \t");
        loci.remove_prefix(start == std::string_view::npos ? 0 : start + 1);
    }
    return loci.empty() ? run.name : std::string(loci);
}

std::optional<scan_figure> scan_of(const std::vector<run_lods>& runs, const std::vector<run_page>& pages,
                                   std::string& error)
{
    scan_figure figure;
    const auto mapped =
        std::find_if(runs.begin(), runs.end(), [](const run_lods& r) { return !r.position.empty(); });
    const auto unmapped =
        std::find_if(runs.begin(), runs.end(), [](const run_lods& r) { return r.position.empty(); });
    if (mapped != runs.end() && unmapped != runs.end()) {
        error = "the scan plot needs map positions for every run or for none: run \"" + mapped->name +
                "\" has them, run \"" + unmapped->name + "\" has none";
        return std::nullopt;
    }
    figure.mapped = mapped != runs.end();
    std::vector<std::string> given;
    for (const run_lods& run : runs)
        given.push_back(run.chromosome);
    std::map<std::string, std::size_t> index;
    for (const std::string& name : chromosome_order(given)) {
        index.emplace(name, figure.chromosomes.size());
        figure.chromosomes.emplace_back().name = name;
    }
    for (const run_lods& run : runs)
        if (moves_along_map(run))
            figure.chromosomes[index[run.chromosome]].curve = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        figure_chromosome& chromosome = figure.chromosomes[index[runs[i].chromosome]];
        if (moves_along_map(runs[i])) {
            add_location_scores(pages[i], chromosome);
            continue;
        }
        // In a mapped figure the check above ensures that every run has a position; otherwise
        // markers are numbered from 1 within each chromosome.
        const double at =
            figure.mapped ? runs[i].position.front() : static_cast<double>(chromosome.markers.size() + 1);
        chromosome.markers.push_back({marker_of(runs[i]), at});
        // On a curve, a two-point maximum would be joined to the location scores as if it were one
        // of them.
        if (!chromosome.curve)
            chromosome.points.push_back({at, pages[i].h1_lod, pages[i].h2_lod, pages[i].h2_alpha});
    }
    return figure;
}
