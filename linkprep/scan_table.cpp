/*
 * Scores the positions of a multipoint scan and writes them as tab-separated text. The functions
 * share one indexing: lods[p] belongs to plan.positions[p], whose window is an index into
 * plan.windows and whose chromosome is an index into map, so the three must belong together. The
 * scan table goes through score_of for a total over the families, while the lod table writes the
 * family lods themselves, window by window.
 */
#include "linkprep/scan_table.h"

#include <cstdio>

#include "hetlod/analysis.h"
#include "hetlod/run_lods.h"
#include "linkprep/lod_table.h"

const char multipoint_scan_header[] = "chromosome\tposition\tlod\thlod\talpha\twindow\n";
const char multipoint_lod_table_header[] = "run\tloci\tfamily\tpedigree\ttheta\tlod\tchromosome\tposition\n";

// A position is put to hetlod as a test with a single recombination point, θ 0, and one row per
// family. The plain lod is the sum over the families, so lods of 1.2 and -0.5 give 0.7. The HLOD
// and α stay 0 unless hetlod finds its maximum in that one column.
position_score score_of(const std::vector<double>& family_lods)
{
    run_lods one;
    one.theta = {0.0};
    for (double lod : family_lods)
        one.lods.push_back({lod});
    test_data data = test_of(one, false);
    const analysis_result r = analyse_test(data, nullptr);
    position_score s;
    for (double lod : family_lods)
        s.lod += lod;
    // hetlod's column past the points is θ 0.5, where linkage is absent.
    if (r.h2_index == 0) {
        s.hlod = r.h2_lod;
        s.alpha = r.h2_alpha;
    }
    return s;
}

std::string cm_text(double cm)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", cm);
    return text;
}

std::string multipoint_scan_text(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                                 const position_lods& lods)
{
    std::string text = multipoint_scan_header;
    for (std::size_t p = 0; p < plan.positions.size(); ++p) {
        const scan_position& at = plan.positions[p];
        text += map[at.chromosome].name + "\t" + cm_text(at.cm) + "\t";
        // The four NAs stand for lod, hlod, alpha and window, so the row keeps its six columns.
        if (lods[p].empty() || at.window < 0) {
            text += "NA\tNA\tNA\tNA\n";
            continue;
        }
        const position_score s = score_of(lods[p]);
        char numbers[128];
        std::snprintf(numbers, sizeof numbers, "%s\t%.6f\t%.2f\t", lod_text(s.lod).c_str(), s.hlod, s.alpha);
        text += numbers + window_loci(map, plan.windows[static_cast<std::size_t>(at.window)]) + "\n";
    }
    return text;
}

std::string multipoint_lod_table_text(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                                      const position_lods& lods, const std::vector<double>& thetas,
                                      const std::vector<run_family>& families)
{
    std::string text = multipoint_lod_table_header;
    for (std::size_t w = 0; w < plan.windows.size(); ++w) {
        const std::string head = std::to_string(w + 1) + "\t" + window_loci(map, plan.windows[w]) + "\t";
        for (std::size_t f = 0; f < families.size(); ++f) {
            const std::string family = head + families[f].word + "\t" + std::to_string(families[f].number) + "\t";
            for (std::size_t p = 0; p < plan.positions.size(); ++p) {
                const scan_position& at = plan.positions[p];
                // The size test also drops positions whose lods are empty, so an unscored position
                // has no row here, unlike in the scan table.
                if (at.window != static_cast<int>(w) || f >= lods[p].size())
                    continue;
                text += family + theta_text(thetas[p]) + "\t" + lod_text(lods[p][f]) + "\t" +
                        map[at.chromosome].name + "\t" + cm_text(at.cm) + "\n";
            }
        }
    }
    return text;
}

std::vector<std::string> unscored_positions(const std::vector<scan_chromosome>& map, const scan_plan& plan,
                                            const position_lods& lods)
{
    std::vector<std::string> words;
    for (std::size_t p = 0; p < plan.positions.size(); ++p)
        if (plan.positions[p].window < 0 || lods[p].empty())
            words.push_back(map[plan.positions[p].chromosome].name + ":" + cm_text(plan.positions[p].cm));
    return words;
}
