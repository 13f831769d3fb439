/*
 * Reads a PLINK marker map and puts marker names into map order. read() fills two containers side
 * by side, names_ in file order and places_ by name, and place() and sort_in_map_order() then
 * answer from places_. Sorting compares a key built from the chromosome's text and the centimorgan
 * position, so chromosome numbers compare as numbers and not as text.
 */
#include "loci/marker_map.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <tuple>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/line_reader.h"

namespace {

// Numbered chromosomes first, then PLINK's other codes, then any other name.
std::tuple<int, long, std::string> chromosome_key(const std::string& name)
{
    // Case and a leading "chr" make no difference: "chr10", "CHR10" and "10" all give {0, 10, ""},
    // which sorts after the {0, 2, ""} of "2".
    std::string upper = ascii_upper(name);
    if (upper.rfind("CHR", 0) == 0)
        upper.erase(0, 3);
    char* end = nullptr;
    const long n = std::strtol(upper.c_str(), &end, 10);
    // On an empty text strtol stops at the terminator at once, so without the first test a missing
    // chromosome would pass for number 0.
    if (!upper.empty() && *end == '\0')
        return {0, n, {}};
    const char* const others[] = {"X", "Y", "XY", "MT"};
    for (long k = 0; k < 4; ++k)
        if (upper == others[k])
            return {1, k, {}};
    return {2, 0, upper};
}

} // namespace

bool marker_map::read(const std::string& file)
{
    file_ = file;
    file_handle in;
    if (!in.open(file, "rb"))
        return false;
    try {
        line_reader lines(in.stream());
        std::span<char> line;
        std::vector<std::string_view> w;
        std::unordered_map<std::string, int64_t> line_of;
        while (lines.next(line)) {
            const int64_t number = lines.line_number();
            words_of({line.data(), line.size()}, w);
            if (w.empty())
                continue;
            if (w.size() < 3)
                return reporter.fail(report_code::bad_input,
                                     "%s:%lld: %zu columns; a map line gives the chromosome, the marker and "
                                     "its position in centimorgans\n",
                                     file.c_str(), static_cast<long long>(number), w.size());
            // strtod needs a terminated string, which a view into the line is not.
            const std::string position(w[2]);
            char* end = nullptr;
            const double cm = std::strtod(position.c_str(), &end);
            // Trailing characters, as in "1.5cM", are refused. strtod also accepts "inf" and
            // "nan", and a NaN would break the ordering that the sort relies on.
            if (*end != '\0' || !std::isfinite(cm))
                return reporter.fail(report_code::bad_input, "%s:%lld: the position %s is not a number\n",
                                     file.c_str(), static_cast<long long>(number), position.c_str());
            std::string name(w[1]);
            // When the name is already there, try_emplace keeps the first line's number, so the
            // report can give both lines.
            auto [at, is_new] = line_of.try_emplace(name, number);
            if (!is_new)
                return reporter.fail(report_code::bad_input, "%s:%lld: marker %s is already on line %lld\n",
                                     file.c_str(), static_cast<long long>(number), name.c_str(),
                                     static_cast<long long>(at->second));
            places_[name] = {std::string(w[0]), cm};
            names_.push_back(std::move(name));
        }
        // next() ends the loop at the end of the file and on a read error alike; only here are the
        // two told apart.
        if (lines.failed())
            return reporter.fail(report_code::file_error, "Could not read %s: %s\n", file.c_str(),
                                 std::strerror(lines.error_number()));
    } catch (const std::bad_alloc&) {
        return reporter.fail(report_code::out_of_memory, "Out of memory in marker_map::read()");
    }
    if (names_.empty())
        return reporter.fail(report_code::missing_item, "%s: no markers\n", file.c_str());
    return true;
}

std::optional<map_place> marker_map::place(const std::string& name) const
{
    auto at = places_.find(name);
    if (at == places_.end())
        return std::nullopt;
    return at->second;
}

void marker_map::sort_in_map_order(std::vector<std::string>& markers) const
{
    auto key = [&](const std::string& name) {
        // A marker that is not in the map gets the key {2, 0, ""} at 0.0: after the numbered
        // chromosomes, X, Y, XY and MT, but before other named ones.
        const map_place p = place(name).value_or(map_place{});
        return std::make_tuple(chromosome_key(p.chromosome), p.centimorgans);
    };
    std::stable_sort(markers.begin(), markers.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
}
