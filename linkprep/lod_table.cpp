#include "linkprep/lod_table.h"

#include <cstdio>

const char lod_table_header[] = "run\tloci\tfamily\tpedigree\ttheta\tlod\n";

std::string lod_text(double lod)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", lod);
    return text;
}

std::string theta_text(double theta)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", theta);
    return text;
}

std::string lod_table_text(const std::vector<run_result>& runs, const std::vector<run_family>& families)
{
    return lod_table_text(runs, families, false);
}

std::string lod_table_text(const std::vector<run_result>& runs, const std::vector<run_family>& families,
                           bool with_map)
{
    std::string text = lod_table_header;
    if (with_map)
        text.insert(text.size() - 1, "\tchromosome\tposition");
    for (const run_result& run : runs) {
        if (!run.ok)
            continue;
        const std::string head = std::to_string(run.number) + "\t" + run.loci + "\t";
        for (std::size_t f = 0; f < families.size() && f < run.lods.size(); ++f) {
            const std::string family = head + families[f].word + "\t" + std::to_string(families[f].number) + "\t";
            for (std::size_t p = 0; p < run.points.size(); ++p)
                text += family + theta_text(run.points[p]) + "\t" + lod_text(run.lods[f][p]) +
                        (with_map ? "\t" + run.chromosome + "\t" + run.position : std::string()) + "\n";
        }
    }
    return text;
}
