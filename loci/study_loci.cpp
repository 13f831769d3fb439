/*
 * Builds locus records from study data and gathers the allele frequencies they need. Frequencies
 * come from counting persons' allele pairs or from a .frq file, which read_frq_file puts into a
 * map by marker name; marker_locus turns a list of them into a locus and decides whether it is
 * condensed. Allele names follow one fixed order of characters, which study_allele_character and
 * study_allele_index convert in both directions.
 */
#include "loci/study_loci.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/line_reader.h"

// Index 0 gives '1', 8 gives '9', 9 gives 'a', 34 gives 'z', 35 gives 'A' and 60 gives 'Z'. The
// index is not checked, so callers must keep it from 0 to 60.
char study_allele_character(int index)
{
    if (index < 9)
        return static_cast<char>('1' + index);
    if (index < 35)
        return static_cast<char>('a' + (index - 9));
    return static_cast<char>('A' + (index - 35));
}

int study_allele_index(char c)
{
    if (c >= '1' && c <= '9')
        return c - '1';
    if (c >= 'a' && c <= 'z')
        return 9 + (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return 35 + (c - 'A');
    // '0' ends here too, since it marks an unknown allele and has no index.
    return -1;
}

locus trait_locus(const std::string& name, const trait_model& model)
{
    locus l(2, 1);
    l.type = affection;
    l.locus_name = name;
    l.description = "trait";
    l.allele_count = 2;
    l.alleles()[0].frequency = 1.0 - model.frequency;
    l.alleles()[1].frequency = model.frequency;
    l.class_count = 1;
    l.penetrances()[0] = {model.penetrances[0], model.penetrances[1], model.penetrances[2]};
    return l;
}

locus marker_locus(const std::string& name, const std::vector<double>& frequencies)
{
    const int n = static_cast<int>(frequencies.size());
    // With 25 frequencies the locus keeps 25 alleles and their values. With 26 it gets 4 codes of
    // 0.25 each and the given values go unused, because the codes stand for different alleles from
    // family to family.
    const bool condense = n > fastlink_max_alleles;
    const int kept = condense ? condensed_codes : n;
    locus l(static_cast<int16_t>(kept), 0);
    l.type = numbered_alleles;
    l.locus_name = name;
    l.description = "marker";
    l.allele_count = static_cast<int16_t>(kept);
    l.condense = condense ? 1 : 0;
    for (int a = 0; a < kept; ++a) {
        allele& al = l.alleles()[static_cast<std::size_t>(a)];
        al.name = std::string(1, study_allele_character(a));
        al.frequency = condense ? 1.0 / kept : frequencies[static_cast<std::size_t>(a)];
    }
    return l;
}

std::vector<double> counted_frequencies(const std::vector<uint16_t>& alleles, const std::vector<bool>& counted,
                                        int count)
{
    // Person p has its alleles at 2p and 2p + 1, so the list needs two entries for each flag.
    // Counted persons 1/2 and 1/0 give 2 and 1 out of 3, so the shares are 2/3 and 1/3; the
    // unknown allele is left out of the total.
    std::vector<double> shares(static_cast<std::size_t>(count), 0.0);
    double total = 0;
    for (std::size_t p = 0; p < counted.size(); ++p) {
        if (!counted[p])
            continue;
        for (std::size_t k = 0; k < 2; ++k) {
            const uint16_t a = alleles[2 * p + k];
            if (a == 0 || a > count)
                continue;
            shares[a - 1] += 1;
            total += 1;
        }
    }
    // When nothing was counted the alleles share equally, which avoids a division by zero.
    for (double& s : shares)
        s = total > 0 ? s / total : 1.0 / count;
    return shares;
}

bool read_frq_file(const std::string& file, std::unordered_map<std::string, frq_entry>& entries)
{
    file_handle in;
    if (!in.open(file, "rb"))
        return false;
    try {
        line_reader lines(in.stream());
        std::span<char> line;
        std::vector<std::string_view> w;
        bool header = true;
        while (lines.next(line)) {
            const long long number = lines.line_number();
            words_of({line.data(), line.size()}, w);
            if (w.empty())
                continue;
            if (header) {
                header = false;
                if (w.size() >= 5 && w[1] == "SNP" && w[4] == "MAF")
                    continue;
                return reporter.fail(report_code::bad_input,
                                     "%s:%lld: the header line CHR SNP A1 A2 MAF NCHROBS is missing\n",
                                     file.c_str(), number);
            }
            if (w.size() < 5)
                return reporter.fail(report_code::bad_input,
                                     "%s:%lld: %zu columns; a line gives CHR SNP A1 A2 MAF NCHROBS\n",
                                     file.c_str(), number, w.size());
            // strtod needs a terminated string, and the word is only a view into the line.
            const std::string maf(w[4]);
            char* end = nullptr;
            const double f = std::strtod(maf.c_str(), &end);
            // Written as a negation so that "nan", which strtod accepts, is refused too. "NA"
            // fails earlier, as its first letter is left unread.
            if (*end != '\0' || !(f >= 0.0 && f <= 1.0))
                return reporter.fail(report_code::bad_input, "%s:%lld: the frequency %s is not from 0 to 1\n",
                                     file.c_str(), number, maf.c_str());
            // try_emplace leaves an existing entry alone, so the report can name the line that
            // held the marker first. Entries stored before a failure stay in the map.
            auto [at, is_new] =
                entries.try_emplace(std::string(w[1]), frq_entry{std::string(w[2]), std::string(w[3]), f, number});
            if (!is_new)
                return reporter.fail(report_code::bad_input, "%s:%lld: marker %s is already on line %lld\n",
                                     file.c_str(), number, at->first.c_str(),
                                     static_cast<long long>(at->second.line));
        }
        if (lines.failed())
            return reporter.fail(report_code::file_error, "Could not read %s: %s\n", file.c_str(),
                                 std::strerror(lines.error_number()));
    } catch (const std::bad_alloc&) {
        return reporter.fail(report_code::out_of_memory, "Out of memory in read_frq_file()");
    }
    return true;
}
