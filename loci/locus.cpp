/*
 * Keeps a locus record's tables in step with its counts, copies records, and orders loci along the
 * map. Both forms of copy go through copy_from(), which sizes the tables first and then cuts the
 * counts to what could be allocated and copied. The two penetrance tables are sized together,
 * since class_capacity() speaks for both. For ordering, compare_loci() parses each description
 * into an arm, a band and a terminal mark, and falls back to the locus name where these do not
 * decide.
 */
#include "loci/locus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>

#include "support/ascii.h"
#include "support/error_reporter.h"

locus work_locus(20, 20);

locus::locus(int16_t allele_capacity, int16_t class_capacity)
{
    allocate_alleles(allele_capacity);
    allocate_classes(class_capacity);
    reset();
}

// The tables are still empty here, so the assignment allocates them at exactly the source's
// counts.
locus::locus(const locus& source) : item()
{
    *this = source;
}

// The old alleles are dropped even when the allocation fails, so a caller has to fill the table
// again.
bool locus::allocate_alleles(int16_t count)
{
    alleles_ = {};
    if (count <= 0)
        return true;
    try {
        alleles_.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        alleles_ = {};
        reporter.report(report_code::out_of_memory, nullptr);
        return false;
    }
    return true;
}

bool locus::allocate_classes(int16_t count)
{
    male_penetrances_ = {};
    penetrances_ = {};
    if (count <= 0)
        return true;
    try {
        male_penetrances_.resize(static_cast<std::size_t>(count));
        penetrances_.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        // Either resize may have failed; clearing both keeps the tables the same length, so one
        // capacity check covers an index into either.
        male_penetrances_ = {};
        penetrances_ = {};
        reporter.report(report_code::out_of_memory, nullptr);
        return false;
    }
    return true;
}

void locus::reset()
{
    condense = 0;
    allele_count = 0;
    chromosome = 0;
    male_class_count = 0;
    class_count = 0;
    means = {0.0, 0.0, 0.0};
    variance = 0.0;
    het_multiplier = 1.0;
    type = numbered_alleles;
    locus_name.clear();
    description.clear();
    for (auto& row : penetrances_)
        row = {0.0, 0.0, 0.0};
    for (auto& row : male_penetrances_)
        row = {0.0, 0.0};
    for (auto& a : alleles_)
        a = allele{};
}

locus& locus::operator=(const locus& source)
{
    copy_from(source, false, "Out of memory in locus::operator=()");
    return *this;
}

void locus::shrink_copy(const locus& source)
{
    copy_from(source, true, "Out of memory in locus::shrink_copy()");
}

void locus::copy_from(const locus& source, bool shrink, const char* method)
{
    // A shrinking copy onto itself would otherwise replace the tables before their rows were
    // copied.
    if (this == &source)
        return;
    class_count = source.class_count;
    male_class_count = source.male_class_count;
    chromosome = source.chromosome;
    condense = source.condense;
    type = source.type;
    means = source.means;
    variance = source.variance;
    het_multiplier = source.het_multiplier;
    allele_count = source.allele_count;
    description = source.description;
    locus_name = source.locus_name;

    // Male rows beyond class_count are kept too, so that no count ever
    // points past a table.
    int16_t rows = std::max<int16_t>(0, std::max(class_count, male_class_count));
    // A plain copy reallocates when there is too little room, a shrinking one whenever the size
    // differs. With 3 rows to copy into a table of 20, the first keeps 20 rows, of which the last
    // 17 hold their old contents, and the second makes a table of 3.
    if (shrink ? class_capacity() != rows : class_capacity() < rows)
        allocate_classes(rows);
    // Bounded by both tables: the target's may be absent after a failed allocation, and the
    // source's public counts may exceed what it holds.
    int16_t copied_rows = std::min({rows, class_capacity(), source.class_capacity()});
    for (int16_t i = 0; i < copied_rows; ++i) {
        penetrances_[i] = source.penetrances_[i];
        male_penetrances_[i] = source.male_penetrances_[i];
    }
    // After a failed allocation the counts shrink to what the tables hold.
    class_count = std::clamp<int16_t>(class_count, 0, copied_rows);
    male_class_count = std::clamp<int16_t>(male_class_count, 0, copied_rows);

    int16_t wanted = std::max<int16_t>(0, allele_count);
    if (shrink ? allele_capacity() != wanted : allele_capacity() < wanted)
        allocate_alleles(wanted);
    allele_count = std::min({wanted, allele_capacity(), source.allele_capacity()});
    for (int16_t i = 0; i < allele_count; ++i) {
        allele& to = alleles_[i];
        const allele& from = source.alleles_[i];
        to.frequency = from.frequency;
        to.name = from.name;
        to.code = from.code;
        // If the comment cannot be copied, the allele goes without one and the copy carries on.
        try {
            to.comment = from.comment;
        } catch (const std::bad_alloc&) {
            to.comment.reset();
            reporter.report(report_code::out_of_memory, "%s", method);
        }
    }
}

// Matches a character anywhere in a name: with names "12" and "2", looking for 2 returns index 0.
// The limit is the smaller of count and capacity because allele_count is a public field.
int16_t locus::find_allele(char ch) const
{
    int16_t in_use = std::min(allele_count, allele_capacity());
    for (int16_t i = 0; i < in_use; ++i)
        if (alleles_[i].name.find(ch) != std::string::npos)
            return i;
    return -1;
}

int16_t locus::binary_factor_count() const
{
    if (allele_count > 0 && allele_capacity() > 0 && !alleles_[0].code.empty())
        return static_cast<int16_t>(alleles_[0].code.size());
    return allele_count;
}

int16_t locus::pedigree_fields() const
{
    switch (type) {
    case affection:
        return class_count > 1 ? 2 : 1;
    case binary_factors:
        return binary_factor_count();
    case quantitative:
        return 1;
    default:
        return 2;
    }
}

namespace {

// Where a locus lies on its chromosome, as its description tells it.
struct map_position {
    char arm = '\0';
    // 0 stands for no band given.
    long band = 0;
    bool terminal = false;
};

// The position starts after the first X (chromosome -1) or the first C and its digits, in either
// case. "C7pter" gives arm p, band 0 and terminal; "Xq28" on chromosome -1 gives arm q and band
// 28. Without such a letter, or with nothing after it, the arm stays '\0'.
map_position position_of(const locus& l)
{
    const std::string& d = l.description;
    std::size_t at;
    if (l.chromosome == -1) {
        at = d.find_first_of("Xx");
        if (at != std::string::npos)
            ++at;
    } else {
        at = d.find_first_of("Cc");
        if (at != std::string::npos) {
            ++at;
            while (at < d.size() && std::isdigit(static_cast<unsigned char>(d[at])))
                ++at;
        }
    }
    map_position p;
    if (at == std::string::npos || at >= d.size())
        return p;
    p.arm = d[at];
    std::size_t digits = at + 1;
    // The bound stops overflow: the last value let through, 99999999, grows to at most 999999999,
    // which fits a 32-bit long. Digits end at a point, so q21.1 and q21.3 both give band 21.
    while (digits < d.size() && std::isdigit(static_cast<unsigned char>(d[digits])) && p.band < 100000000)
        p.band = p.band * 10 + (d[digits++] - '0');
    std::string_view after = std::string_view(d).substr(at + 1, 3);
    p.terminal = after == "ter" || after == "TER";
    return p;
}

// string::compare promises just the sign of its result, while compare_loci() returns -1, 0 or 1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

int compare_names(const locus& a, const locus& b)
{
    return sign(a.locus_name.compare(b.locus_name));
}

bool is_arm(char c, char arm)
{
    return ascii_upper(c) == arm;
}

// Bands ascend away from the centromere, and a missing band goes last: q11, q28, qter, then a bare
// q. A terminal position has band 0, because its letters stand where the digits would.
int compare_long_arm(const locus& a, const map_position& pa, const locus& b, const map_position& pb)
{
    if (pa.band != pb.band) {
        if (pa.band == 0)
            return 1;
        if (pb.band == 0)
            return -1;
        return pa.band < pb.band ? -1 : 1;
    }
    if (pa.terminal != pb.terminal)
        return pa.terminal ? -1 : 1;
    return compare_names(a, b);
}

// The mirror image of the long arm: pter first, then bands descending towards the centromere, as
// in pter, p22, p11. A bare p has band 0 and so comes last.
int compare_short_arm(const locus& a, const map_position& pa, const locus& b, const map_position& pb)
{
    if (pa.terminal != pb.terminal)
        return pa.terminal ? -1 : 1;
    if (pa.terminal || pa.band == pb.band)
        return compare_names(a, b);
    return pa.band > pb.band ? -1 : 1;
}

} // namespace

int compare_loci(const locus& a, const locus& b)
{
    if (a.type != b.type)
        return a.type < b.type ? -1 : 1;
    if (a.chromosome != b.chromosome) {
        if (a.chromosome == -1)
            return 1;
        if (b.chromosome == -1)
            return -1;
        return a.chromosome < b.chromosome ? -1 : 1;
    }
    // Both chromosomes are equal from here on, so testing one is enough. On an unknown chromosome
    // the descriptions are not consulted.
    if (a.chromosome == 0)
        return compare_names(a, b);

    map_position pa = position_of(a);
    map_position pb = position_of(b);
    bool a_q = is_arm(pa.arm, 'Q'), b_q = is_arm(pb.arm, 'Q');
    bool a_p = is_arm(pa.arm, 'P'), b_p = is_arm(pb.arm, 'P');
    if (a_q && b_q)
        return compare_long_arm(a, pa, b, pb);
    if (a_p && b_p)
        return compare_short_arm(a, pa, b, pb);
    // Two loci on the same arm have been dealt with above, so a difference here puts p before
    // everything else, and the next test puts q before a locus without a known arm.
    if (a_p != b_p)
        return a_p ? -1 : 1;
    if (a_q != b_q)
        return a_q ? -1 : 1;
    return compare_names(a, b);
}
