/*
 * Formats lod scores as tab-separated rows, either as one string or written run by run. Both ways
 * share header and append_rows, so their output is the same, and a column added to one of these
 * helpers needs its match in the other.
 */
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

namespace {

std::string header(bool with_map)
{
    std::string text = lod_table_header;
    // Inserted before the final line feed, so the new columns stay on the header line.
    if (with_map)
        text.insert(text.size() - 1, "\tchromosome\tposition");
    return text;
}

// The rows of one run; none for a run that failed.
void append_rows(std::string& text, const run_result& run, const std::vector<run_family>& families, bool with_map)
{
    if (!run.ok)
        return;
    const std::string head = std::to_string(run.number) + "\t" + run.loci + "\t";
    const std::string place = with_map ? "\t" + run.chromosome + "\t" + run.position : std::string();
    // Families and lods are matched by index, and the shorter list ends the loop. Within a family,
    // lods[f] needs an entry for every point, as p is bounded by the points alone.
    for (std::size_t f = 0; f < families.size() && f < run.lods.size(); ++f) {
        const std::string family = head + families[f].word + "\t" + std::to_string(families[f].number) + "\t";
        for (std::size_t p = 0; p < run.points.size(); ++p)
            text += family + theta_text(run.points[p]) + "\t" + lod_text(run.lods[f][p]) + place + "\n";
    }
}

} // namespace

std::string lod_table_text(const std::vector<run_result>& runs, const std::vector<run_family>& families,
                           bool with_map)
{
    std::string text = header(with_map);
    for (const run_result& run : runs)
        append_rows(text, run, families, with_map);
    return text;
}

// One string is reused, so only one run's rows are in memory at a time. A failed run leaves it
// empty, and writing zero bytes counts as success. True means that stdio accepted the bytes;
// buffered ones can still fail when the caller flushes or closes.
bool write_lod_table(std::FILE* out, const std::vector<run_result>& runs, const std::vector<run_family>& families,
                     bool with_map)
{
    std::string text = header(with_map);
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    for (std::size_t r = 0; ok && r < runs.size(); ++r) {
        text.clear();
        append_rows(text, runs[r], families, with_map);
        ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    }
    return ok;
}
