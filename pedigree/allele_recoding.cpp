/*
 * Replaces the allele characters of one marker by a small set of codes, joining alleles that
 * seldom share a marriage until few enough are left. Both entry points go through recode, which
 * links the pedigree if needed and drives one recoding object. The steps have a fixed order:
 * count_marriages and collect_the_rest build the allele list, fill_counts makes the matrix,
 * merge_down_to reduces it, and only then can write_codes and write_log look up codes. The checks
 * that refuse a pedigree come before the first phenotype is changed.
 */
#include "pedigree/allele_recoding.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

constexpr std::size_t max_alleles = 19;
// Two spouses bring at most two alleles each and children inherit from those, so a fifth distinct
// allele means the data conflict.
constexpr std::size_t max_in_marriage = 4;
constexpr std::size_t coded_length = 8;

bool is_allele(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '1' && c <= '9');
}

// "1" for the first code, ..., "9", then "a", "b", ... as allele names 10
// and up are written elsewhere in the system.
char code_character(std::size_t position)
{
    // Position 0 gives '1', 8 gives '9', 9 gives 'a', and 18, the last one possible with 19
    // alleles, gives 'j'.
    return position < 9 ? static_cast<char>('1' + position) : static_cast<char>('a' + (position - 9));
}

class recoding {
public:
    recoding(int16_t entry, tarvik_pedigree& pedigree)
        : entry_(static_cast<std::size_t>(entry)), pedigree_(pedigree)
    {
    }

    const std::string& phenotype(const person* p) const
    {
        static const std::string none;
        const auto* t = as_tarvik(p);
        return t != nullptr ? t->markers[entry_].marker_phenotype : none;
    }

    // Step 3: counting co-occurrences within each marriage, visited once
    // through its father.
    bool count_marriages()
    {
        for (int32_t i = 0; i < pedigree_.count(); ++i) {
            person* h = pedigree_.person_at(i);
            if (h == nullptr || h->sex != 'M')
                continue;
            for (const auto& m : h->marriages()) {
                if (!m || m->father != h)
                    continue;
                if (!count_marriage(*h, *m))
                    return false;
            }
        }
        return true;
    }

    // Alleles met only outside every marriage still need a code.
    void collect_the_rest()
    {
        // The in-marriage text starts empty for each person and a phenotype gives at most two
        // alleles, so the limit of four cannot be reached and the result needs no check.
        for (int32_t i = 0; i < pedigree_.count(); ++i) {
            std::string unused;
            collect(phenotype(pedigree_.person_at(i)), unused);
        }
    }

    std::size_t allele_count() const { return alleles_.size(); }

    // Each allele starts as its own code and its own representative. code_of reads both strings,
    // so this must run before write_codes and write_log even when there is nothing to merge.
    void merge_down_to(std::size_t limit)
    {
        codes_ = alleles_;
        representative_ = alleles_;
        while (codes_.size() > std::max<std::size_t>(limit, 1))
            merge_once();
    }

    void write_codes()
    {
        for (int32_t i = 0; i < pedigree_.count(); ++i) {
            auto* t = pedigree_.tarvik_at(i);
            if (t == nullptr)
                continue;
            std::string& text = t->markers[entry_].marker_phenotype;
            if (text.size() >= coded_length)
                continue;
            // Padding first makes positions 0 and 1 readable in a shorter text too. With A coded 1
            // and B coded 2, "AB" ends in "12", while "A" ends in "1" and a blank.
            text.resize(coded_length, ' ');
            for (std::size_t k = 0; k < 2; ++k)
                text[6 + k] = is_allele(text[k]) ? code_of(text[k]) : ' ';
        }
    }

    void write_log(std::string& log) const
    {
        log.append("ped ").append(pedigree_.pedigree_name.c_str()).push_back('\n');
        for (char allele : alleles_) {
            const char line[] = {allele, ' ', '-', '>', ' ', code_of(allele), '\n'};
            log.append(line, sizeof line);
        }
        log.push_back('\n');
    }

private:
    // Adds each new allele to alleles_, whose order later decides the code numbers, and to the
    // caller's list for one marriage. False means a fifth distinct allele turned up in that
    // marriage.
    bool collect(const std::string& text, std::string& in_marriage)
    {
        for (std::size_t k = 0; k < 2 && k < text.size(); ++k) {
            char c = text[k];
            if (!is_allele(c))
                continue;
            if (alleles_.find(c) == std::string::npos)
                alleles_.push_back(c);
            if (in_marriage.find(c) == std::string::npos) {
                if (in_marriage.size() >= max_in_marriage)
                    return false;
                in_marriage.push_back(c);
            }
        }
        return true;
    }

    // Husband, wife and children share one list, so a marriage counts a pair of alleles once,
    // however many children carry it.
    bool count_marriage(const person& husband, const marriage& m)
    {
        std::string in_marriage;
        bool fits = collect(phenotype(&husband), in_marriage) && collect(phenotype(m.mother), in_marriage);
        for (const person* child : m.children)
            fits = fits && collect(phenotype(child), in_marriage);
        if (!fits) {
            reporter.report(report_code::conflicting_data, "Too many alleles in marriage between %s and %s",
                            text_or_empty(husband.id), m.mother != nullptr ? text_or_empty(m.mother->id) : "");
            return false;
        }
        pairs_.push_back(in_marriage);
        return true;
    }

public:
    // Counts are gathered once the allele list is complete, and holds at
    // most max_alleles.
    void fill_counts()
    {
        const std::size_t n = alleles_.size();
        for (std::size_t k = 0; k < n; ++k)
            std::fill_n(counts_[k].begin(), n, 0);
        // The alleles in q are distinct, so the diagonal stays zero here. A marriage with "ABC"
        // adds one each to AB, AC and BC; one with a single allele adds nothing.
        for (const std::string& q : pairs_)
            for (std::size_t k = 0; k < q.size(); ++k)
                for (std::size_t l = k + 1; l < q.size(); ++l) {
                    std::size_t x = alleles_.find(q[k]);
                    std::size_t y = alleles_.find(q[l]);
                    ++counts_[x][y];
                    ++counts_[y][x];
                }
    }

private:
    // Goes from the allele to its representative and on to that one's place in codes_. Since
    // codes_ closes up after a merge, the result is final only when merging is over.
    char code_of(char allele) const
    {
        char rep = representative_[alleles_.find(allele)];
        return code_character(codes_.find(rep));
    }

    // Step 5: merges the two codes that occur together least.
    void merge_once()
    {
        const std::size_t n = codes_.size();
        count_row earlier{}, later{};
        std::size_t keep_k = 0, keep_l = 1;
        int64_t least = std::numeric_limits<int64_t>::max();
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t l = k + 1; l < n; ++l) {
                int64_t c = counts_[k][l];
                // Strictly less, so among equal pairs the first in code order is merged.
                if (c < least) {
                    least = c;
                    keep_k = k;
                    keep_l = l;
                }
                earlier[l] += c;
                later[k] += c;
            }
        // With AB 3, AC 1 and BC 2 the least is AC. C has 3 co-occurrences with codes before it
        // and A has 4 with codes after it, so A stays, C is represented by A, and AB grows to 5.
        std::size_t stays = keep_k, goes = keep_l;
        if (earlier[keep_l] > later[keep_k])
            std::swap(stays, goes);
        for (char& rep : representative_)
            if (rep == codes_[goes])
                rep = codes_[stays];
        // Row and column both take the sum, so the matrix stays symmetric. The diagonal picks up
        // counts too, but the search reads only entries with k below l.
        for (std::size_t j = 0; j < n; ++j)
            counts_[stays][j] += counts_[goes][j];
        for (std::size_t j = 0; j < n; ++j)
            counts_[j][stays] += counts_[j][goes];
        // Row and column `goes` leave the matrix.
        for (std::size_t r = goes; r + 1 < n; ++r)
            counts_[r] = counts_[r + 1];
        for (std::size_t r = 0; r + 1 < n; ++r)
            std::copy(counts_[r].begin() + static_cast<std::ptrdiff_t>(goes) + 1,
                      counts_[r].begin() + static_cast<std::ptrdiff_t>(n),
                      counts_[r].begin() + static_cast<std::ptrdiff_t>(goes));
        codes_.erase(goes, 1);
    }

    std::size_t entry_;
    tarvik_pedigree& pedigree_;
    // B: every allele in the order first met; E: the codes still in use.
    std::string alleles_;
    std::string codes_;
    // The code that stands for each allele of `alleles_`.
    std::string representative_;
    // Q of each marriage, kept until the allele list is complete.
    std::vector<std::string> pairs_;
    // Co-occurrences of the codes still in use: the first codes_.size()
    // rows and columns. A fixed matrix, since a pedigree is recoded in turn
    // with every other one of the file.
    using count_row = std::array<int64_t, max_alleles>;
    // The constructor leaves the matrix unset; fill_counts clears the part in use, so it has to
    // run before merge_down_to.
    std::array<count_row, max_alleles> counts_;
};

} // namespace

namespace {

int16_t recode(int16_t entry, int16_t limit, std::string* log, tarvik_pedigree& pedigree)
{
    if (entry < 0 || entry >= tarvik_person::max_markers || pedigree.count() == 0)
        return 1;
    const tarvik_person* last = pedigree.tarvik_at(pedigree.count() - 1);
    if (last != nullptr && last->markers[static_cast<std::size_t>(entry)].marker_phenotype.size() == coded_length)
        return 1;
    // Co-occurrences come from the marriages, which only linking makes.
    if (!pedigree.linked()) {
        pedigree.do_pointers();
        if (!pedigree.linked())
            return 0;
    }
    recoding r(entry, pedigree);
    if (!r.count_marriages())
        return 0;
    r.collect_the_rest();
    if (r.allele_count() > max_alleles) {
        const tarvik_person* first = pedigree.tarvik_at(0);
        return reporter.report(report_code::conflicting_data,
                               "More than %zu alleles at marker %s in pedigree %s\n", max_alleles,
                               first != nullptr
                                   ? first->markers[static_cast<std::size_t>(entry)].marker_name.c_str()
                                   : "",
                               pedigree.pedigree_name.c_str());
    }
    r.fill_counts();
    // A limit below 1 is raised to 1 before the cast, which would turn a negative one into a huge
    // size.
    r.merge_down_to(limit < 1 ? 1 : static_cast<std::size_t>(limit));
    r.write_codes();
    if (log != nullptr)
        r.write_log(*log);
    return 1;
}

} // namespace

int16_t recode_alleles_logged(int16_t entry, int16_t limit, std::string& log, tarvik_pedigree& pedigree)
{
    return recode(entry, limit, &log, pedigree);
}

int16_t recode_alleles(int16_t entry, int16_t limit, file_handle* log, tarvik_pedigree& pedigree)
{
    if (log == nullptr)
        return recode(entry, limit, nullptr, pedigree);
    std::string text;
    // recode writes the log as its last step, so after a failure, or when there was nothing to
    // recode, the text is empty and nothing is printed.
    const int16_t done = recode(entry, limit, &text, pedigree);
    if (!text.empty())
        log->print("%s", text.c_str());
    return done;
}
