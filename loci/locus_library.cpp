// The locus's locus-library text form: reading one entry and writing one.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "loci/locus.h"
#include "loci/text_cursor.h"
#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/line_end.h"

namespace {

// An entry takes at most this many allele lines, fewer when the locus has less room.
constexpr int16_t max_entry_alleles = 20;
// What an allele line may hold after its name (blanks skipped first).
constexpr std::size_t max_allele_rest = 65;

std::string_view skip_blanks(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && is_white_space(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view first_word(std::string_view s)
{
    s = skip_blanks(s);
    std::size_t i = 0;
    while (i < s.size() && !is_white_space(s[i]))
        ++i;
    return s.substr(0, i);
}

std::string_view without_line_feed(std::string_view s)
{
    if (!s.empty() && s.back() == '\n')
        s.remove_suffix(1);
    return s;
}

// The search alone would accept an empty word, hence the test before it.
bool is_binary_word(std::string_view w)
{
    return !w.empty() && w.find_first_not_of("01") == std::string_view::npos;
}

// Reads one entry into a locus: the steps of the library format, one
// function per kind of line.
class entry_reader {
public:
    entry_reader(file_handle& file, locus& target) : file_(file), l_(target) {}
    int16_t read();

private:
    // Keeps have_line_ in step with line_. The reading steps hand a line on to each other through
    // this pair: the one that meets a line it cannot use leaves it there.
    bool next_line() { return have_line_ = file_.read_line(line_); }
    bool find_header();
    void parse_header();
    void read_alleles();
    void read_means_and_variance();
    void read_penetrances();
    bool check_codes();
    // An allele line; false when it does not count as an allele.
    bool parse_allele(allele& a);
    // Marks the entry failed; only its first fault is reported.
    bool first_failure() { return !std::exchange(failed_, true); }
    // Fails the entry on an infinity or a NaN, the last number `cursor` read.
    void check_finite(double value, const text_cursor& cursor);

    file_handle& file_;
    locus& l_;
    std::string line_;
    bool have_line_ = false;
    bool failed_ = false;
};

// Runs the steps in file order. The closing step is chosen after the allele lines because
// parse_allele can still change the type. A failed entry is read on all the same, so that its
// lines are used up; only check_codes, which reads nothing, is left out.
int16_t entry_reader::read()
{
    l_.reset();
    if (!find_header())
        return 0;
    parse_header();
    read_alleles();
    if (l_.type == quantitative)
        read_means_and_variance();
    else if (l_.type == affection)
        read_penetrances();
    else if (l_.type == binary_factors && !failed_)
        check_codes();
    return failed_ ? 0 : 1;
}

// A first word of exactly END stops the search just as the end of the file does. Blank lines and
// lines that start with an unprintable character are passed over.
bool entry_reader::find_header()
{
    while (next_line()) {
        std::string_view word = first_word(line_);
        if (word == "END")
            return false;
        if (!word.empty() && std::isprint(static_cast<unsigned char>(word[0])))
            return true;
    }
    return false;
}

// From "L001 Q C21 height" the name is L001, Q makes the locus quantitative and is taken off, the
// description becomes "C21 height", and its first word gives chromosome 21.
void entry_reader::parse_header()
{
    std::string_view rest = skip_blanks(without_line_feed(line_));
    std::size_t name_end = 0;
    while (name_end < rest.size() && name_end < locus::max_locus_name && !is_white_space(rest[name_end]))
        ++name_end;
    l_.locus_name = rest.substr(0, name_end);
    // A longer first word goes on into the description.
    std::string_view description = skip_blanks(rest.substr(name_end));
    if (description.empty())
        return;

    std::string_view keyword = first_word(description);
    std::string key = ascii_upper(keyword);
    // Either case counts, and one keyword at most is taken off. CONDENSE has to go before the
    // chromosome is looked for, since it starts with a C itself.
    if (key == "Q" || key == "CONDENSE") {
        if (key == "Q")
            l_.type = quantitative;
        else
            l_.condense = 1;
        description = skip_blanks(description.substr(keyword.size()));
    }
    // Cut after the keyword goes, so that what the writer wrote reads back.
    l_.description = description.substr(0, locus::max_description);

    // Five characters leave at most four digits after the C, so the number cannot pass 9999 and
    // fits int16_t.
    std::string_view word = first_word(l_.description).substr(0, 5);
    if (!word.empty() && (word[0] == 'C' || word[0] == 'c')) {
        // CX in either case means the X chromosome, whatever follows it in the word.
        if (word.size() > 1 && (word[1] == 'X' || word[1] == 'x')) {
            l_.chromosome = -1;
        } else {
            int16_t number = 0;
            // A C with no digit after it, as in "Cystic", gives 0.
            for (std::size_t i = 1; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i)
                number = static_cast<int16_t>(number * 10 + (word[i] - '0'));
            l_.chromosome = number;
        }
    }
}

void entry_reader::check_finite(double value, const text_cursor& cursor)
{
    // The order matters: a finite value must return before first_failure is called, as that call
    // marks the entry failed.
    if (std::isfinite(value) || !first_failure())
        return;
    std::string_view text = cursor.last_number();
    reporter.report(report_code::bad_locus_entry, "%s:%lld: locus %s: the number %.*s is not finite\n",
                    file_.name_text(), static_cast<long long>(file_.lines_read()), l_.locus_name.c_str(),
                    static_cast<int>(text.size()), text.data());
}

// Takes frequency, name, code and comment: "0.3 A1 101 rare" has code 101 and comment "rare",
// while "0.3 A1 rare" has a comment and no code. When the result is false, the allele is untouched
// and the line stays in line_ for the next step.
bool entry_reader::parse_allele(allele& a)
{
    text_cursor cursor(line_);
    double frequency;
    if (!cursor.read_double(frequency))
        return false;
    check_finite(frequency, cursor);
    std::string_view name = cursor.read_word();
    std::string_view rest = without_line_feed(cursor.rest());
    rest = skip_blanks(rest).substr(0, max_allele_rest);
    // In an affection locus a line with a third word, such as "0 0 1", is the first penetrance row
    // and ends the alleles.
    if (!name.empty() && !rest.empty() && l_.type == affection)
        return false;

    a.frequency = frequency;
    // A frequency standing alone marks an affection locus, unless the header has already made it
    // quantitative.
    if (name.empty()) {
        if (l_.type != quantitative)
            l_.type = affection;
        return true;
    }
    a.name = name.substr(0, allele::max_name);
    if (rest.empty())
        return true;

    std::string_view comment = rest;
    std::string_view code = first_word(rest);
    if (is_binary_word(code)) {
        if (code.size() > allele::max_code) {
            // allele_count is raised only after this call, so the allele being read is number
            // allele_count + 1.
            if (first_failure())
                reporter.report(report_code::bad_locus_entry,
                                "Binary code of allele %d of locus %s is longer than %d characters\n",
                                l_.allele_count + 1, l_.locus_name.c_str(), static_cast<int>(allele::max_code));
        } else {
            a.code = code;
        }
        // One coded allele makes the whole locus binary; check_codes then wants codes on the
        // others too.
        l_.type = binary_factors;
        comment = skip_blanks(rest.substr(code.size()));
    }
    if (!comment.empty())
        a.comment = std::string(comment);
    return true;
}

// Fills the list until a line is no allele or the limit is reached. On return, have_line_ tells
// the type's own step whether line_ already holds its first line.
void entry_reader::read_alleles()
{
    l_.allele_count = 0;
    have_line_ = false;
    std::span<allele> alleles = l_.alleles();
    int16_t limit = std::min(max_entry_alleles, l_.allele_capacity());
    while (l_.allele_count < limit) {
        if (!next_line())
            return;
        // A quantitative locus has two alleles, so the line just read is its means line and is
        // kept.
        if (l_.type == quantitative && l_.allele_count == 2)
            return;
        if (!parse_allele(alleles[static_cast<std::size_t>(l_.allele_count)]))
            return;
        ++l_.allele_count;
    }
    // A full list left no line behind; the type's own lines come next.
    if (l_.type == quantitative || l_.type == affection)
        next_line();
    else
        have_line_ = false;
}

void entry_reader::read_means_and_variance()
{
    if (!have_line_)
        return;
    text_cursor means(line_);
    // The file gives the means for slots 0, 2 and 1, as locus::output writes them: "10 20 30" sets
    // means[0] to 10, means[2] to 20 and means[1] to 30.
    static constexpr int slot_order[3] = {0, 2, 1};
    for (int slot : slot_order) {
        double& mean = l_.means[static_cast<std::size_t>(slot)];
        if (!means.read_double(mean))
            break;
        check_finite(mean, means);
    }
    if (!next_line())
        return;
    // Set ahead of the read, which replaces it when the variance line has a second number.
    l_.het_multiplier = 1.0;
    text_cursor variance(line_);
    if (variance.read_double(l_.variance)) {
        check_finite(l_.variance, variance);
        if (variance.read_double(l_.het_multiplier))
            check_finite(l_.het_multiplier, variance);
    }
}

// Rows of three numbers are liability classes; rows of two after them are male penetrances.
// numbers keeps the count from the last line parsed and so tells why the first loop ended.
void entry_reader::read_penetrances()
{
    int numbers = 0;
    double v[3];
    auto parse = [&](int wanted) {
        // A new cursor starts at the head of line_, so one line can be tried for three numbers and
        // then again for two.
        text_cursor cursor(line_);
        numbers = 0;
        while (numbers < wanted && cursor.read_double(v[numbers]))
            check_finite(v[numbers++], cursor);
        return numbers;
    };
    bool too_many = false;
    while (have_line_ && parse(3) == 3) {
        if (l_.class_count >= l_.class_capacity()) {
            // Rows beyond the table are still read, so that the next entry starts at its own
            // header; the fault is reported once, after the loop.
            too_many = true;
        } else {
            auto i = static_cast<std::size_t>(l_.class_count);
            l_.penetrances()[i] = {v[0], v[1], v[2]};
            // Until a male row replaces it, the male pair is the first and third value: "0 0.5 1"
            // gives 0 and 1.
            l_.male_penetrances()[i] = {v[0], v[2]};
            ++l_.class_count;
        }
        next_line();
    }
    if (too_many && first_failure())
        reporter.report(report_code::bad_locus_entry, "Locus %s has more than %d liability classes\n",
                        l_.locus_name.c_str(), l_.class_capacity());
    // The line that ended the first loop with two numbers is itself the first male row, so it is
    // parsed again before another is read.
    if (have_line_ && numbers == 2) {
        std::size_t row = 0;
        while (have_line_ && parse(2) == 2) {
            // Rows past the table are read and dropped: the entry is used up.
            if (row < l_.male_penetrances().size())
                l_.male_penetrances()[row] = {v[0], v[1]};
            ++row;
            next_line();
        }
    }
    // Every class has a male row, read or derived, so the two counts agree however many male rows
    // came.
    l_.male_class_count = l_.class_count;
}

// Either all alleles have codes or none has, and the codes are of one length. Codes on 2 of 3
// alleles fail at the count; after that each length is compared with that of the first allele.
bool entry_reader::check_codes()
{
    std::span<const allele> alleles = l_.alleles();
    int coded = 0;
    for (int16_t i = 0; i < l_.allele_count; ++i)
        if (!alleles[static_cast<std::size_t>(i)].code.empty())
            ++coded;
    if (coded != 0 && coded != l_.allele_count) {
        reporter.report(report_code::bad_locus_entry, "Only %d binary marker%s supplied for locus %s\n", coded,
                        coded > 1 ? "s" : "", l_.locus_name.c_str());
        failed_ = true;
        return false;
    }
    for (int16_t i = 1; i < l_.allele_count; ++i) {
        const allele& a = alleles[static_cast<std::size_t>(i)];
        if (a.code.size() != alleles[0].code.size()) {
            reporter.report(report_code::bad_locus_entry,
                            "Binary code of allele %d of locus %s has %d characters, expected %d\n", i + 1,
                            l_.locus_name.c_str(), static_cast<int>(a.code.size()),
                            static_cast<int>(alleles[0].code.size()));
            failed_ = true;
            return false;
        }
    }
    return true;
}

} // namespace

// Reads into work_locus and copies the outcome into this locus, after a failed read as well. The
// result is 0 both for a fault and when no entry is left.
int16_t locus::input(file_handle& file)
{
    int16_t noted = reporter.last_code();
    int16_t read = 0;
    try {
        read = entry_reader(file, work_locus).read();
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in locus::input()");
        read = 0;
    }
    shrink_copy(work_locus);
    // The code is compared after the copy, so a change made while reading or while copying turns
    // the result to 0.
    return read == 1 && reporter.last_code() == noted && !file.read_failed() ? 1 : 0;
}

int16_t locus::output(file_handle& file)
{
    // The keyword goes right before the description, where parse_header looks for it and takes it
    // off again.
    const char* keyword = condense ? "CONDENSE " : type == quantitative ? "Q " : "";
    file.print("%s %s%s\n", locus_name.c_str(), keyword, description.c_str());
    // Held between 0 and the capacity, because first() with more elements than the span has is
    // undefined.
    int16_t in_use = std::min(allele_count, allele_capacity());
    for (const allele& a : alleles().first(static_cast<std::size_t>(std::max<int16_t>(0, in_use)))) {
        // Both types get the bare frequency; for affection, that is how parse_allele recognises
        // the type.
        if (type == quantitative || type == affection)
            file.print("%g\n", a.frequency);
        else
            file.print("%g %s %s %s\n", a.frequency, a.name.c_str(), type == binary_factors ? a.code.c_str() : "",
                       a.comment ? a.comment->c_str() : "");
    }
    if (type == quantitative)
        file.print("%g %g %g\n%g %g\n", means[0], means[2], means[1], variance, het_multiplier);
    // All rows of three come first and the male pairs after them, the order that read_penetrances
    // relies on.
    if (type == affection) {
        auto classes = static_cast<std::size_t>(std::clamp<int16_t>(class_count, 0, class_capacity()));
        for (const penetrance_row& row : penetrances().first(classes))
            file.print("%g %g %g\n", row[0], row[1], row[2]);
        for (const male_penetrance_row& row : male_penetrances().first(classes))
            file.print("%g %g%s", row[0], row[1], line_end);
    }
    // The closing blank line holds no number, which is what ends an allele or penetrance list on
    // reading back.
    file.print("%s", line_end);
    return 1;
}
