/*
 * Reads a pedigree file line by line into a study, checking each locus's words against its
 * definition and appending them to that locus's column. The reader first prepares one column per
 * locus, then hands each line to a linkage_reading, which splits it, builds the person and sends
 * each locus its share of the words by type. Every accepted line adds one person and one entry per
 * column (two numbers for numbered alleles), which keeps them aligned by index. The first fault
 * ends the reading and leaves the study partly filled; checks across persons wait until all lines
 * are in.
 */
#include "pedigree/linkage_ped_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/line_reader.h"

namespace {

constexpr std::size_t leading_columns = 5;

// The number of words a locus takes on a line. Both the expected line length and the cutting of
// the line rest on it, so it must agree with what the method for each type reads.
int columns_of(const locus& l)
{
    switch (l.type) {
    case affection:
        return l.class_count > 1 ? 2 : 1;
    case binary_factors:
        return l.binary_factor_count();
    case quantitative:
        return 1;
    default:
        return 2;
    }
}

bool number_in(std::string_view word, long low, long high, long& value)
{
    // from_chars takes no leading blank or plus sign and fails on overflow; comparing `end` with
    // the word's end also refuses trailing characters, as in "12x".
    auto [end, failed] = std::from_chars(word.data(), word.data() + word.size(), value);
    return failed == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

// Holds references to the file name, the loci and the study, which must all outlive it. The study
// must already have a column for every locus, since the methods index `columns` without a test.
class linkage_reading {
public:
    linkage_reading(const std::string& file, const std::vector<locus>& loci, genotype_study& study)
        : file_(file), loci_(loci), study_(study)
    {
        // Starts from the five leading columns: a two-class affection locus, a numbered locus and
        // a binary one of four factors make 5 + 2 + 2 + 4 = 13.
        for (const locus& l : loci)
            needed_ += static_cast<std::size_t>(columns_of(l));
    }
    bool line(std::string_view text, int32_t number);

private:
    bool fail(const std::string& what) const
    {
        return reporter.fail(report_code::bad_input, "%s:%d: %s\n", file_.c_str(), number_, what.c_str());
    }
    bool locus_columns(std::size_t l, std::span<const std::string_view> w);
    bool alleles(std::size_t l, std::span<const std::string_view> w);
    bool status(std::size_t l, std::span<const std::string_view> w);
    bool factors(std::size_t l, std::span<const std::string_view> w);

    const std::string& file_;
    const std::vector<locus>& loci_;
    genotype_study& study_;
    std::size_t needed_ = leading_columns;
    int32_t number_ = 0;
    std::vector<std::string_view> w_;
};

bool linkage_reading::line(std::string_view text, int32_t number)
{
    // Set before anything can fail, because fail() takes the line number from here.
    number_ = number;
    words_of(text, w_, true);
    if (w_.empty())
        return true;
    // The exact count is settled first, so the five leading columns and every subspan below lie
    // within `w_`.
    if (w_.size() != needed_)
        return fail(std::to_string(w_.size()) + " columns, and the pedigree columns and the loci need " +
                    std::to_string(needed_));
    study_person p = person_of_columns(w_, number);
    std::size_t at = leading_columns;
    for (std::size_t l = 0; l < loci_.size(); ++l) {
        const std::size_t n = static_cast<std::size_t>(columns_of(loci_[l]));
        if (!locus_columns(l, std::span<const std::string_view>(w_).subspan(at, n)))
            return false;
        at += n;
    }
    // Added only after every locus has accepted its words, so a failed line adds no person, though
    // earlier columns may already hold its entries.
    study_.persons.push_back(std::move(p));
    return true;
}

bool linkage_reading::locus_columns(std::size_t l, std::span<const std::string_view> w)
{
    switch (loci_[l].type) {
    case affection:
        return status(l, w);
    case binary_factors:
        return factors(l, w);
    case quantitative: {
        char* end = nullptr;
        // strtod needs a terminated string, which a view into the line is not.
        const std::string value(w[0]);
        std::strtod(value.c_str(), &end);
        // The conversion only tests that the word is a number to its last character; the column
        // keeps the text as written, so no digits are lost or reformatted.
        if (*end != '\0')
            return fail("the value " + value + " of locus " + loci_[l].locus_name + " is not a number");
        study_.columns[l].texts.push_back(value);
        return true;
    }
    default:
        return alleles(l, w);
    }
}

bool linkage_reading::alleles(std::size_t l, std::span<const std::string_view> w)
{
    const locus& lo = loci_[l];
    long a[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        if (!number_in(w[static_cast<std::size_t>(k)], 0, lo.allele_count, a[k]))
            return fail("allele " + std::string(w[static_cast<std::size_t>(k)]) + " of locus " + lo.locus_name +
                        " is outside its " + std::to_string(lo.allele_count) + " alleles");
    // "0 0" passes as an unknown genotype, while "0 3" and "3 0" are refused.
    if ((a[0] == 0) != (a[1] == 0))
        return fail("locus " + lo.locus_name + " has one allele unknown and one known; give both or neither");
    // The two numbers go in side by side in file order, which is where genotype_study::phenotype()
    // looks for them.
    study_.columns[l].alleles.push_back(static_cast<uint16_t>(a[0]));
    study_.columns[l].alleles.push_back(static_cast<uint16_t>(a[1]));
    return true;
}

bool linkage_reading::status(std::size_t l, std::span<const std::string_view> w)
{
    const locus& lo = loci_[l];
    long s = 0, c = 0;
    if (!number_in(w[0], 0, 2, s))
        return fail("status " + std::string(w[0]) + " of locus " + lo.locus_name + " is not 0, 1 or 2");
    std::string text(w[0]);
    // The class word is there only when the locus has more than one class. Classes start at 1, so
    // 0 is refused even for an unknown status.
    if (w.size() > 1) {
        if (!number_in(w[1], 1, lo.class_count, c))
            return fail("liability class " + std::string(w[1]) + " of locus " + lo.locus_name +
                        " is outside its " + std::to_string(lo.class_count) + " classes");
        // Status and class are joined without a separator: status 2 in class 3 gives "23".
        text += w[1];
    }
    study_.columns[l].texts.push_back(text);
    return true;
}

// The factors present, as the characters of alleles whose codes they make:
// for each factor the first allele that has it and no factor absent.
bool linkage_reading::factors(std::size_t l, std::span<const std::string_view> w)
{
    const locus& lo = loci_[l];
    // One '0' or '1' per factor, in the form of an allele's code, so the two can be compared
    // position by position.
    std::string present;
    for (std::string_view f : w) {
        if (f != "0" && f != "1")
            return fail("factor " + std::string(f) + " of locus " + lo.locus_name + " is not 0 or 1");
        present.push_back(f[0]);
    }
    std::string text;
    // With codes "110" and "011" for alleles 1 and 2, the factors 1 1 1 give "112": allele 1
    // serves the first two factors and allele 2 the third. Repeats stay in the text.
    for (std::size_t j = 0; j < present.size(); ++j) {
        if (present[j] != '1')
            continue;
        int chosen = -1;
        for (int a = 0; a < std::min(lo.allele_count, lo.allele_capacity()) && chosen < 0; ++a) {
            const std::string& code = lo.alleles()[static_cast<std::size_t>(a)].code;
            bool fits = code.size() == present.size() && code[j] == '1';
            // A factor that the code has but the person lacks rules the allele out; one that the
            // person has beyond the code does not.
            for (std::size_t k = 0; fits && k < code.size(); ++k)
                fits = code[k] != '1' || present[k] == '1';
            if (fits)
                chosen = a;
        }
        if (chosen < 0)
            return fail("no allele of locus " + lo.locus_name + " gives the factors " + present);
        text.push_back(genotype_study::allele_character(chosen));
    }
    // With no factor present the text is empty, but it is still added to keep the column at one
    // text per person.
    study_.columns[l].texts.push_back(text);
    return true;
}

} // namespace

bool read_linkage_ped(const std::string& file, const std::vector<locus>& loci, genotype_study& study)
{
    // Empties the study first, so `file` and `loci` must not refer to the study's own members.
    study = genotype_study{};
    study.file = file;
    study.loci = loci;
    // Every locus gets a column and a list of names, the list empty unless its alleles are
    // numbered, so that one index serves `loci`, `columns` and `allele_names`.
    for (const locus& l : loci) {
        study.columns.push_back({l.type == numbered_alleles, {}, {}});
        study.allele_names.emplace_back();
        for (int a = 0; l.type == numbered_alleles && a < l.allele_count; ++a)
            study.allele_names.back().push_back(std::to_string(a + 1));
    }
    file_handle in;
    if (!in.open(file, "rb"))
        return false;
    try {
        linkage_reading reading(file, loci, study);
        line_reader lines(in.stream());
        std::span<char> line;
        while (lines.next(line))
            if (!reading.line({line.data(), line.size()}, static_cast<int32_t>(lines.line_number())))
                return false;
        // The loop ends alike at the end of the file and on a read error, so only this test tells
        // a short read from a complete file.
        if (lines.failed())
            return reporter.fail(report_code::file_error, "Could not read %s: %s\n", file.c_str(),
                                 std::strerror(lines.error_number()));
    } catch (const std::bad_alloc&) {
        return reporter.fail(report_code::out_of_memory, "Out of memory in read_linkage_ped()");
    }
    if (study.persons.empty())
        return reporter.fail(report_code::missing_item, "%s: no persons\n", file.c_str());
    // Runs last because a parent may stand on a later line than the child.
    return study.check_persons();
}
