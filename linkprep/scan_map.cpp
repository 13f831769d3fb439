/*
 * Turns the text of a marker map into the chromosomes of a scan. read_scan_map collects the wanted
 * markers by name and notes the order in which their chromosomes come up, then regroups the
 * markers by chromosome and hands them to chromosomes_of, which cuts the list at each change of
 * chromosome and sorts the pieces by cM. The caller's map is assigned only at the end, so a failed
 * read leaves it as it was.
 */
#include "linkprep/scan_map.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Far beyond any genome's map; a larger number is a mistake in the file.
constexpr double max_map_cm = 100000.0;

struct map_line {
    std::string chromosome;
    std::string name;
    double cm = 0.0;
    long line = 0;
};

// The whole word must be a number: strtod stops at the first character it cannot use, so 12.5x is
// refused at the x. errno is cleared first because strtod sets it only on an error, and isfinite
// turns away inf and nan, which strtod accepts.
bool number(const std::string& word, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == '\0' && errno == 0 && std::isfinite(value);
}

} // namespace

std::vector<scan_chromosome> chromosomes_of(const std::vector<placed_marker>& markers)
{
    std::vector<scan_chromosome> map;
    for (const placed_marker& m : markers) {
        // Only the last chromosome is compared, so one whose markers lie apart in the list would
        // come out as two entries.
        if (map.empty() || map.back().name != m.chromosome)
            map.push_back({m.chromosome, {}});
        map.back().markers.push_back({m.name, m.cm});
    }
    for (scan_chromosome& c : map)
        std::stable_sort(c.markers.begin(), c.markers.end(),
                         [](const scan_marker& a, const scan_marker& b) { return a.cm < b.cm; });
    return map;
}

bool read_scan_map(std::string_view text, const std::string& file_name, std::span<const std::string> markers,
                   std::vector<scan_chromosome>& map, std::string& message)
{
    std::map<std::string, map_line> found;
    std::vector<std::string> chromosomes;
    std::istringstream lines{std::string(text)};
    std::string line;
    long number_of_line = 0;
    while (std::getline(lines, line)) {
        ++number_of_line;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string where = file_name + ":" + std::to_string(number_of_line) + ": ";
        double cm = 0.0, bp = 0.0;
        if (w.size() != 4 || !number(w[2], cm) || !number(w[3], bp) || cm < 0.0 || cm > max_map_cm) {
            message = where +
                      "expected a chromosome, a marker name, its position in cM (0 to 100000) and its "
                      "base-pair position";
            return false;
        }
        // The shape check comes before this test, so a bad line fails the read even for a marker
        // the scan does not use, while an unused marker may be listed twice.
        if (std::find(markers.begin(), markers.end(), w[1]) == markers.end())
            continue;
        if (found.count(w[1]) != 0) {
            message = where + "marker " + w[1] + " is listed a second time (first on line " +
                      std::to_string(found[w[1]].line) + ")";
            return false;
        }
        found[w[1]] = {w[0], w[1], cm, number_of_line};
        if (std::find(chromosomes.begin(), chromosomes.end(), w[0]) == chromosomes.end())
            chromosomes.push_back(w[0]);
    }
    for (const std::string& m : markers) {
        if (found.count(m) == 0) {
            message = file_name + ": marker " + m + " is not in the map";
            return false;
        }
    }
    std::vector<placed_marker> placed;
    for (const std::string& c : chromosomes)
        for (const std::string& m : markers)
            if (found[m].chromosome == c)
                placed.push_back({m, c, found[m].cm});
    map = chromosomes_of(placed);
    return true;
}
