/*
 * Reads a study in either input form into one study_input and fits it out for the runs.
 * read_study_input takes the pedigree and loci first, then a map named by the options, and marks
 * the sex-linked loci last, since that needs both the parameter file's flag and the final map. For
 * a PLINK set, locus 0 is the trait and locus m has its allele words at words[m - 1]; the
 * frequency step turns those words into allele names and a finished marker locus. A reader that
 * fails stops the rest, and `in` may then be partly filled.
 */
#include "linkprep/study_input.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "linkprep/options.h"
#include "loci/parameter_file_loci.h"
#include "loci/study_loci.h"
#include "pedigree/linkage_ped_reader.h"
#include "pedigree/plink_set_reader.h"
#include "support/ascii.h"
#include "support/error_reporter.h"

namespace {

// One missing parent is not enough: a person with only a father named is no founder.
bool founder(const study_person& p)
{
    return p.father.empty() && p.mother.empty();
}

// Founder counts: in the typed founders, or in everyone typed when no
// founder is typed at the marker.
std::string count_frequencies(genotype_study& study, const allele_words& words)
{
    std::size_t everyone = 0;
    const std::size_t persons = study.persons.size();
    for (std::size_t m = 1; m < study.loci.size(); ++m) {
        const std::vector<uint16_t>& alleles = study.columns[m].alleles;
        std::vector<bool> counted(persons);
        bool any = false;
        for (std::size_t p = 0; p < persons; ++p) {
            // Person p's two alleles lie at 2p and 2p + 1, with 0 for untyped; the first of them
            // decides whether the person is counted.
            counted[p] = founder(study.persons[p]) && alleles[2 * p] != 0;
            any = any || counted[p];
        }
        if (!any) {
            ++everyone;
            for (std::size_t p = 0; p < persons; ++p)
                counted[p] = alleles[2 * p] != 0;
        }
        // At least one allele, so that a marker nobody is typed at still gets a locus.
        const int n = std::max<int>(static_cast<int>(words[m - 1].size()), 1);
        study.allele_names[m] = words[m - 1];
        study.loci[m] = marker_locus(study.loci[m].locus_name, counted_frequencies(alleles, counted, n));
    }
    std::string note = "counted in the typed founders";
    if (everyone > 0)
        note += " (in everyone typed at " + std::to_string(everyone) + " " +
                (everyone == 1 ? "marker" : "markers") + " with no typed founder)";
    return note;
}

// The .frq file's two alleles join those of the data, in word order.
bool frq_frequencies(genotype_study& study, const allele_words& words, const std::string& file)
{
    std::unordered_map<std::string, frq_entry> entries;
    if (!read_frq_file(file, entries))
        return false;
    for (std::size_t m = 1; m < study.loci.size(); ++m) {
        const std::string& name = study.loci[m].locus_name;
        auto at = entries.find(name);
        if (at == entries.end())
            return reporter.fail(report_code::bad_input, "%s: no line for marker %s\n", file.c_str(),
                                 name.c_str());
        const frq_entry& e = at->second;
        std::vector<std::string> all{e.minor, e.major};
        // PLINK writes 0 for an allele it did not see, so it is no name to keep.
        all.erase(std::remove(all.begin(), all.end(), "0"), all.end());
        for (const std::string& w : words[m - 1])
            if (std::find(all.begin(), all.end(), w) == all.end())
                return reporter.fail(report_code::bad_input,
                                     "%s:%lld: marker %s has allele %s in %s, which this line does not give\n",
                                     file.c_str(), static_cast<long long>(e.line), name.c_str(), w.c_str(),
                                     study.file.c_str());
        std::sort(all.begin(), all.end());
        // The data's codes follow `words` and the new ones follow the sorted names, so the
        // genotypes must be renumbered along with the locus. If the file gives A and G and the
        // data has only G, G goes from 1 to 2; slot 0 stays 0 and keeps untyped alleles untyped.
        std::vector<uint16_t> index(words[m - 1].size() + 1, 0);
        for (std::size_t k = 0; k < words[m - 1].size(); ++k)
            index[k + 1] =
                static_cast<uint16_t>(std::find(all.begin(), all.end(), words[m - 1][k]) - all.begin() + 1);
        for (uint16_t& a : study.columns[m].alleles)
            a = index[a];
        study.allele_names[m] = all;
        std::vector<double> shares;
        // The line gives one frequency, that of the minor allele: at 0.2 for A, the other allele
        // gets 0.8.
        for (const std::string& w : all)
            shares.push_back(w == e.minor ? e.minor_frequency : 1.0 - e.minor_frequency);
        if (shares.empty())
            shares.push_back(1.0);
        study.loci[m] = marker_locus(name, shares);
    }
    return true;
}

bool read_plink(const linkprep_options& o, study_input& in)
{
    const std::string& prefix = o.input.plink_prefix;
    marker_map own;
    if (!own.read(prefix + ".map"))
        return false;
    allele_words words;
    if (!read_plink_ped(prefix + ".ped", own.names(), in.study, words))
        return false;
    const trait_model model{o.input.model[0], {o.input.model[1], o.input.model[2], o.input.model[3]}};
    in.study.loci[0] = trait_locus("TRAIT", model);
    if (o.input.freq_file.empty())
        in.frequencies = count_frequencies(in.study, words);
    else if (!frq_frequencies(in.study, words, o.input.freq_file))
        return false;
    else
        in.frequencies = "read from " + o.input.freq_file;
    // The set's own map has already named the columns of the .ped file, whatever --map says. It
    // gives the positions only when no other map is named, and it is moved only now that its names
    // are no longer needed.
    if (o.input.map_file.empty()) {
        in.map = std::move(own);
        in.have_map = true;
    }
    return true;
}

// PLINK's code 23 is X, and a leading CHR in either case is cut off, so chrX, x and 23 are alike.
bool on_x(const std::string& chromosome)
{
    std::string c = ascii_upper(chromosome);
    if (c.rfind("CHR", 0) == 0)
        c.erase(0, 3);
    return c == "X" || c == "23";
}

// The parameter file's sex-linked flag, or a marker on the X chromosome of
// the map, makes the runs sex-linked, as a library locus on CX does.
void mark_sex_linked(study_input& in)
{
    for (std::size_t l = 0; l < in.study.loci.size(); ++l) {
        locus& lo = in.study.loci[l];
        // The flag marks all the loci, the trait included; the map marks just those it places on
        // X, and a locus without a place is then left alone.
        const std::optional<map_place> p = in.have_map ? in.map.place(lo.locus_name) : std::nullopt;
        if (in.sex_linked || (p && on_x(p->chromosome)))
            lo.chromosome = -1;
    }
}

} // namespace

bool read_study_input(const linkprep_options& o, study_input& in)
{
    if (o.input.form == input_form::plink) {
        if (!read_plink(o, in))
            return false;
    } else {
        // The parameter file comes first because the pedigree reader needs its loci.
        parameter_file_loci loci;
        if (!read_parameter_file_loci(o.input.linkage_dat, loci) ||
            !read_linkage_ped(o.input.linkage_ped, loci.loci, in.study))
            return false;
        in.sex_linked = loci.sex_linked;
        in.frequencies = "from " + o.input.linkage_dat;
    }
    if (!o.input.map_file.empty()) {
        if (!in.map.read(o.input.map_file))
            return false;
        in.have_map = true;
    }
    mark_sex_linked(in);
    return true;
}

locus_table table_of(const genotype_study& study, const std::vector<std::size_t>& chosen)
{
    locus_table table;
    // Loci past the table's slots are left out, and locus_count is cut to the same limit so that
    // it never counts an unfilled slot.
    for (std::size_t k = 0; k < chosen.size() && k < static_cast<std::size_t>(locus_table::slots); ++k)
        table.loci[k] = study.loci[chosen[k]];
    table.locus_count = static_cast<int16_t>(std::min<std::size_t>(chosen.size(), locus_table::slots));
    return table;
}

void list_study_loci(const genotype_study& study, std::FILE* stream)
{
    for (const locus& l : study.loci) {
        const std::string count = l.type == affection      ? "A"
                                  : l.type == quantitative ? "Q"
                                                           : std::to_string(l.allele_count);
        std::fprintf(stream, "%2s %4s %s\n", count.c_str(), l.locus_name.c_str(), l.description.c_str());
    }
}
