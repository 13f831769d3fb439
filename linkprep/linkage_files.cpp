/*
 * Builds the data file by replacing the first line of the .PAR text with one that carries MLINK's
 * code, keeping the locus lines as they are, and appending the trailer lines.
 */
#include "linkprep/linkage_files.h"

#include <cstdio>

#include "support/line_end.h"

namespace {

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::string mlink_datafile(const std::string& par_text, const mlink_trailer& trailer)
{
    int loci = 0, risk = 0, sex_linked = 0, code = 0;
    std::size_t first_end = par_text.find('\n');
    // All four numbers must be read; the code found there is dropped, since mlink_program_code
    // takes its place.
    if (first_end == std::string::npos ||
        std::sscanf(par_text.c_str(), " %d %d %d %d", &loci, &risk, &sex_linked, &code) != 4)
        return {};
    const std::string eol = line_end;
    char first[128];
    std::snprintf(first, sizeof first, " %d   %d   %d   %d  << no loci, risk locus, sexlinked(if 1), program%s",
                  loci, risk, sex_linked, mlink_program_code, eol.c_str());
    std::string text = first + par_text.substr(first_end + 1);
    text += " 0 0  << sex difference, interference (if 1 or 2)" + eol;
    // The fractions share one line with theta_start: 0 followed by 0.1 gives " 0.00000 0.10000".
    text += formatted(" %7.5f", trailer.theta_start);
    for (float t : trailer.thetas)
        text += formatted(" %7.5f", t);
    text += "  << recombination values" + eol;
    text += " 1" + formatted(" %7.5f", trailer.increment) + formatted(" %7.5f", trailer.stop) +
            "  << rec varied, increment, finishing value" + eol;
    return text;
}
