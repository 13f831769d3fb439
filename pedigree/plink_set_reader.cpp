/*
 * Reads the lines of the file into a study whose first column holds affection texts and whose
 * later columns hold two allele indices per person. read_plink_ped() lays out the loci and
 * columns, then hands each line to ped_reading, which checks it and appends to the persons and to
 * every column. Entry i of the first column and entries 2i and 2i+1 of a marker's column therefore
 * belong to person i. Alleles get provisional indices while reading, and renumber() puts them in
 * order once all words are known. The first fault ends the reading and leaves the study partly
 * filled.
 */
#include "pedigree/plink_set_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/line_reader.h"

namespace {

// The alleles of marker m, counted from 0, stand in columns 6 + 2m and 7 + 2m.
constexpr std::size_t leading_columns = 6;

// True only when the whole word is a number that fits a long: "12a" stops before the end, and too
// many digits give an error code, so both count as text.
bool whole_number(std::string_view word, long& value)
{
    auto [end, failed] = std::from_chars(word.data(), word.data() + word.size(), value);
    return failed == std::errc() && end == word.data() + word.size();
}

// Reads the lines into the study, the alleles as indices in order of first
// sight, which `renumber` then puts in word order.
class ped_reading {
public:
    // The file name and the study are kept by reference and must outlive the reading.
    ped_reading(const std::string& file, std::size_t markers, genotype_study& study)
        : file_(file), markers_(markers), study_(study), seen_(markers), words_(markers)
    {
    }

    bool line(std::string_view text, int32_t number);
    void renumber(allele_words& words);

private:
    bool fail(int32_t number, const std::string& what) const
    {
        return reporter.fail(report_code::bad_input, "%s:%d: %s\n", file_.c_str(), number, what.c_str());
    }
    bool person(const std::vector<std::string_view>& w, int32_t number);
    bool genotypes(const std::vector<std::string_view>& w, int32_t number);
    uint16_t allele(std::size_t marker, std::string_view word);

    const std::string& file_;
    std::size_t markers_;
    genotype_study& study_;
    // Per marker, each allele word with its provisional index, counted from 1.
    std::vector<std::unordered_map<std::string, uint16_t>> seen_;
    // The same words by index: the word with provisional index i is at i - 1.
    std::vector<std::vector<std::string>> words_;
    // Reused from line to line; the views point into the current line and mean nothing after it.
    std::vector<std::string_view> w_;
};

// The column counts are settled before person() and genotypes() run, since both index the words
// without checking. With 3 markers a line must have 6 + 2 * 3 = 12 columns.
bool ped_reading::line(std::string_view text, int32_t number)
{
    words_of(text, w_);
    // A blank line adds no person and is no fault.
    if (w_.empty())
        return true;
    if (w_.size() < leading_columns)
        return fail(number, std::to_string(w_.size()) +
                                " columns; a line needs the family, the person, the father, the mother, the "
                                "sex and the affection before the alleles");
    const std::size_t allele_columns = w_.size() - leading_columns;
    // Tested before the halving below, which would round 7 columns down to 3 markers and hide the
    // extra one.
    if (allele_columns % 2 != 0)
        return fail(number,
                    std::to_string(allele_columns) + " allele columns, an odd number: each marker takes two");
    if (allele_columns / 2 != markers_)
        return fail(number, "alleles for " + std::to_string(allele_columns / 2) + " markers, and the map names " +
                                std::to_string(markers_));
    return person(w_, number) && genotypes(w_, number);
}

bool ped_reading::person(const std::vector<std::string_view>& w, int32_t number)
{
    if (w[4] != "1" && w[4] != "2" && w[4] != "0")
        return fail(number, "sex " + std::string(w[4]) + " is not 1 (male), 2 (female) or 0 (unknown)");
    study_person p = person_of_columns(w, number);
    const std::string_view a = w[5];
    if (a != "1" && a != "2" && a != "0" && a != "-9")
        return fail(number,
                    "affection " + std::string(a) + " is not 1 (unaffected), 2 (affected), 0 or -9 (unknown)");
    // Both codes for unknown are stored as "0", so later code meets a single one.
    study_.columns[0].texts.emplace_back(a == "-9" ? "0" : std::string(a));
    study_.persons.push_back(std::move(p));
    return true;
}

// Index 0 is kept for unknown, so a marker's words count from 1: A, G, A gives 1, 2, 1.
uint16_t ped_reading::allele(std::size_t marker, std::string_view word)
{
    if (word == "0")
        return 0;
    // The 0 is a placeholder, replaced below once the new word has its place in the list.
    auto [at, is_new] = seen_[marker].try_emplace(std::string(word), 0);
    if (is_new) {
        words_[marker].emplace_back(word);
        at->second = static_cast<uint16_t>(words_[marker].size());
    }
    return at->second;
}

bool ped_reading::genotypes(const std::vector<std::string_view>& w, int32_t number)
{
    for (std::size_t m = 0; m < markers_; ++m) {
        const uint16_t a = allele(m, w[leading_columns + 2 * m]);
        const uint16_t b = allele(m, w[leading_columns + 2 * m + 1]);
        // Locus 0 is TRAIT, so marker m is locus and column m + 1.
        const std::string& name = study_.loci[m + 1].locus_name;
        if ((a == 0) != (b == 0))
            return fail(number, "marker " + name + " has one allele unknown and one known; give both or neither");
        // Checked after both alleles, as one genotype can bring two new words, and before either
        // index is stored.
        if (words_[m].size() > static_cast<std::size_t>(genotype_study::max_alleles))
            return fail(number, "marker " + name + " has more than " +
                                    std::to_string(genotype_study::max_alleles) + " alleles");
        std::vector<uint16_t>& column = study_.columns[m + 1].alleles;
        column.push_back(a);
        column.push_back(b);
    }
    return true;
}

// Sorts each marker's words and rewrites the stored indices to match. Words seen as 10, 9, 2 had
// indices 1, 2, 3 and get 3, 2, 1. Must run once only: a second run would map indices that are
// already final.
void ped_reading::renumber(allele_words& words)
{
    words.assign(markers_, {});
    for (std::size_t m = 0; m < markers_; ++m) {
        std::vector<std::string>& seen = words_[m];
        std::vector<long> values(seen.size());
        bool numeric = true;
        // One word that is no number makes the whole marker sort as text, where 10 comes before 9.
        // The values left unread are then not used.
        for (std::size_t i = 0; i < seen.size(); ++i)
            numeric = numeric && whole_number(seen[i], values[i]);
        std::vector<std::size_t> order(seen.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return numeric ? values[x] < values[y] : seen[x] < seen[y];
        });
        // Slot 0 stays 0, so unknown alleles remain unknown.
        std::vector<uint16_t> new_index(seen.size() + 1, 0);
        for (std::size_t k = 0; k < order.size(); ++k) {
            new_index[order[k] + 1] = static_cast<uint16_t>(k + 1);
            words[m].push_back(seen[order[k]]);
        }
        for (uint16_t& a : study_.columns[m + 1].alleles)
            a = new_index[a];
    }
}

} // namespace

bool read_plink_ped(const std::string& file, const std::vector<std::string>& marker_names, genotype_study& study,
                    allele_words& words)
{
    // Whatever the study held is gone even when the file cannot be opened.
    study = genotype_study{};
    study.file = file;
    study.loci.emplace_back(2, 1);
    study.loci[0].locus_name = "TRAIT";
    study.columns.push_back({false, {}, {}});
    study.allele_names.assign(marker_names.size() + 1, {});
    for (const std::string& name : marker_names) {
        study.loci.emplace_back();
        study.loci.back().locus_name = name;
        study.columns.push_back({true, {}, {}});
    }
    file_handle in;
    if (!in.open(file, "rb"))
        return false;
    try {
        // The reading writes to columns by position, so all loci and columns must exist by now.
        ped_reading reading(file, marker_names.size(), study);
        line_reader lines(in.stream());
        std::span<char> line;
        while (lines.next(line))
            if (!reading.line({line.data(), line.size()}, static_cast<int32_t>(lines.line_number())))
                return false;
        // The loop ends alike at the end of the file and on a read error; only this tells them
        // apart.
        if (lines.failed())
            return reporter.fail(report_code::file_error, "Could not read %s: %s\n", file.c_str(),
                                 std::strerror(lines.error_number()));
        if (study.persons.empty())
            return reporter.fail(report_code::missing_item, "%s: no persons\n", file.c_str());
        reading.renumber(words);
    } catch (const std::bad_alloc&) {
        return reporter.fail(report_code::out_of_memory, "Out of memory in read_plink_ped()");
    }
    return study.check_persons();
}
