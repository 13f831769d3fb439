/*
 * Turns a person's marker phenotype into the text that a LINKAGE pedigree line holds for the
 * locus. code_phenotype() chooses by locus type: affection and quantitative values pass through
 * with a default for empty ones, while the two allele types are coded character by character
 * against the locus's allele list. A result of 1 means that the coded phenotype was filled in; a
 * character that is not one of the locus's alleles ends the coding with a report.
 */
#include "loci/phenotype_coder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <span>
#include <string>

#include "support/error_reporter.h"

namespace {

// ASCII only: the allele characters of the files, whatever the locale.
bool counts_as_allele(char c)
{
    // '0' is left out on purpose of the digits: like blanks and separators it is skipped by the
    // coders, so it never counts as an unknown allele.
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '1' && c <= '9'));
}

// The allele `c` that is not the locus's, named with its person and locus;
// the other case of a letter is pointed out when the locus has it.
int16_t not_an_allele(const locus& l, char c, const std::string& person_id, const std::string& where)
{
    // For a digit both conversions give the digit back, so other equals c and no hint is added.
    const char other = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                   : static_cast<char>(std::toupper(c));
    std::string hint;
    if (other != c && l.find_allele(other) >= 0)
        hint = std::string("; allele names are case-sensitive, and the locus has ") + other;
    return reporter.report(report_code::bad_input,
                           "%sperson %s, locus %s: allele %c is not one of the locus's alleles%s\n", where.c_str(),
                           person_id.c_str(), l.locus_name.c_str(), c, hint.c_str());
}

// Where the condensing step left the recoded pair of alleles.
std::string_view allele_characters(const locus& l, std::string_view phenotype)
{
    // On a condensed locus a phenotype of six characters or fewer has no recoded pair and yields
    // no alleles.
    std::size_t start = l.condense ? 6 : 0;
    return start < phenotype.size() ? phenotype.substr(start) : std::string_view{};
}

int16_t code_binary(const locus& l, std::string_view phenotype, const std::string& person_id,
                    const std::string& where, coded_phenotype& result)
{
    // Starts with all factors absent, which is also the result when the phenotype names no allele.
    std::string text(static_cast<std::size_t>(std::max<int16_t>(l.binary_factor_count(), 0)), '0');
    for (char c : allele_characters(l, phenotype)) {
        if (!counts_as_allele(c))
            continue;
        int16_t a = l.find_allele(c);
        if (a < 0)
            return not_an_allele(l, c, person_id, where);
        // The factors of the alleles are united: codes "110" and "011" give "111", and an allele
        // named twice changes nothing.
        const std::string& code = l.alleles()[static_cast<std::size_t>(a)].code;
        if (code.empty()) {
            // Without a code the allele's own position is its factor, matching the rows that
            // write_block() makes up in the parameter file.
            if (static_cast<std::size_t>(a) < text.size())
                text[static_cast<std::size_t>(a)] = '1';
            continue;
        }
        // Never past the factor text, whatever the length of this code.
        for (std::size_t p = 0; p < std::min(code.size(), text.size()); ++p)
            if (code[p] == '1')
                text[p] = '1';
    }
    result = {std::move(text), binary_factors};
    return 1;
}

int16_t code_numbered(const locus& l, std::string_view phenotype, const std::string& person_id,
                      const std::string& where, coded_phenotype& result)
{
    int numbers[2] = {0, 0};
    int found = 0;
    for (char c : allele_characters(l, phenotype)) {
        if (!counts_as_allele(c))
            continue;
        int16_t a = l.find_allele(c);
        if (a < 0)
            return not_an_allele(l, c, person_id, where);
        // A third allele is refused even when it repeats one of the first two.
        if (found == 2)
            return reporter.report(report_code::too_many_alleles,
                                   "%sperson %s, locus %s: too many alleles in %s; a genotype has two\n",
                                   where.c_str(), person_id.c_str(), l.locus_name.c_str(),
                                   std::string(phenotype).c_str());
        // Slots count from 0 and the file's allele numbers from 1, which leaves 0 for unknown.
        // With alleles A, B and C, "AC" becomes "1 3" and "CA" becomes "3 1".
        numbers[found++] = a + 1;
    }
    // "%d %d" without a formatted-output call: one per person and locus.
    char text[32];
    // Stopping at 15 leaves room for the blank and the second number; a slot number plus one has
    // at most five digits.
    char* end = std::to_chars(text, text + 15, numbers[0]).ptr;
    *end++ = ' ';
    // A single allele is written twice, so "B" gives "2 2"; no allele at all gives "0 0".
    end = std::to_chars(end, text + sizeof text, found == 1 ? numbers[0] : numbers[1]).ptr;
    result = {std::string(text, end), numbered_alleles};
    return 1;
}

} // namespace

int16_t code_phenotype(const locus& l, std::string_view phenotype, const std::string& person_id,
                       const std::string& where, coded_phenotype& result)
{
    switch (l.type) {
    case affection:
        // The default for an empty phenotype depends on the locus: "0" with at most one liability
        // class, "01" with more.
        result = {phenotype.empty() ? (l.class_count <= 1 ? "0" : "01") : std::string(phenotype), affection};
        return 1;
    case quantitative:
        result = {phenotype.empty() ? "0.0" : std::string(phenotype), quantitative};
        return 1;
    case binary_factors:
        return code_binary(l, phenotype, person_id, where, result);
    default:
        return code_numbered(l, phenotype, person_id, where, result);
    }
}
