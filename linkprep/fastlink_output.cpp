/*
 * Reads what the linkage programs print and turns it into values or messages. read_outfile goes
 * through a likelihood file line by line, checks it against the expected pedigrees and stops at
 * the first line out of place, with a message of file name and line number. unknown_errors picks
 * the errors out of a log and ties them to pedigrees, and zero_reference_failure puts a vanishing
 * reference likelihood into words. Both readers take trimmed lines from line_source and words from
 * next_word, which are views into the caller's text and copy nothing.
 */
#include "linkprep/fastlink_output.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "hetlod/test_data.h"

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Carriage returns go too, so a file with CRLF line ends reads like one with plain line feeds.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix)
{
    // substr stops at the end of the view, so a line shorter than the prefix simply compares
    // unequal.
    return s.substr(0, prefix.size()) == prefix;
}

// Splits off the next blank-delimited word.
std::string_view next_word(std::string_view& s)
{
    // The word is taken off the caller's view, so repeated calls walk along the line. An empty
    // word means that nothing is left, which is how the loops over fractions end.
    s = trimmed(s);
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
        ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

// The programs print decimals: digits, a point, an exponent. Hex floats,
// infinities and NaN that strtod would take are none of theirs.
bool decimal_text(std::string_view word)
{
    return !word.empty() && word.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
}

// A finite decimal number, read whole at any length.
bool real(std::string_view word, double& value)
{
    if (!decimal_text(word))
        return false;
    // strtod needs a terminating null, which a view into a larger text does not have.
    std::string text(word);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would spoil the
    // test below. "1e999" is refused by errno, and "1.5-2" because strtod stops before the "-2".
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// A recombination fraction as the programs print one: 0 to 0.5.
bool fraction(std::string_view word, double& value)
{
    return real(word, value) && value >= 0.0 && value <= 0.5;
}

// The fractions of the earlier point that `thetas` repeats, if any.
const likelihood_point* repeated(const std::vector<likelihood_point>& points, std::size_t from,
                                 const std::vector<double>& thetas)
{
    // `from` leaves earlier points out of the search. With from 1 and the points 0.5, 0, 0.1, a
    // closing 0.5 is accepted but a second 0.1 is found. Exact comparison serves, because equal
    // printed decimals convert to equal doubles.
    for (std::size_t i = from; i < points.size(); ++i)
        if (points[i].thetas == thetas)
            return &points[i];
    return nullptr;
}

bool whole(std::string_view word, int32_t& value)
{
    double v = 0;
    // Works by value, not by spelling: "12" and "12.0" both give 12, and "2.5" is refused. The
    // limit of 2e9 lies below the largest int32_t, which keeps the cast defined. On failure
    // `value` is left untouched.
    if (!real(word, v) || v != std::floor(v) || std::fabs(v) > 2e9)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Hands out lines one at a time, blank ones included, so that number() stays the line number in
// the file. A last line without a line feed still counts, and a final line feed adds no empty
// line.
class line_source {
public:
    explicit line_source(std::string_view text) : text_(text) {}
    bool next(std::string_view& line)
    {
        if (at_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = trimmed(text_.substr(at_, end - at_));
        // May step one past the end of the text after an unterminated last line; the >= test in
        // next allows for that.
        at_ = end + 1;
        ++number_;
        return true;
    }
    long number() const { return number_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    long number_ = 0;
};

// Runs of blanks as one, as unknown pads its numbers.
std::string collapsed(std::string_view s)
{
    std::string out;
    // A space is kept only after a character that is not a space, so leading ones vanish and "a
    // b" becomes "a b". Tabs are kept as they are.
    for (char c : s)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out.push_back(c);
    return out;
}

bool all_dashes(std::string_view line)
{
    // The test for emptiness is needed, since a search in an empty line finds no other character
    // either and would make it count as dashes.
    return !line.empty() && line.find_first_not_of('-') == std::string_view::npos;
}

// A program's text in a message, in quotes.
std::string quoted(std::string_view text)
{
    return "'" + excerpt(text) + "'";
}

} // namespace

std::string excerpt(std::string_view text, std::size_t longest)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown.push_back(c >= ' ' && c < 0x7f ? static_cast<char>(c) : '?');
    }
    // The dots come on top of `longest`, so a shortened text is up to three characters longer than
    // that.
    if (text.size() > longest)
        shown += "...";
    return shown;
}

bool read_outfile(std::string_view text, const std::string& name, const std::vector<int32_t>& pedigrees,
                  bool with_lods, std::vector<likelihood_point>& points, std::string& message)
{
    // Points are added as they are read, so after a false return the list may hold a partly filled
    // one and is not to be used.
    points.clear();
    line_source lines(text);
    std::string_view line;
    auto fail = [&](const std::string& what) {
        message = name + ":" + std::to_string(lines.number()) + ": " + what;
        return false;
    };
    auto expected_rows = [&]() {
        return std::to_string(pedigrees.size()) + " pedigree " + (pedigrees.size() == 1 ? "line" : "lines");
    };
    bool header = false;
    // The point now being filled, always the last of `points`. Together with in_table it decides
    // which lines may come next: THETAS opens a point, PEDIGREE its table, and TOTALS closes the
    // table.
    likelihood_point* open = nullptr;
    bool in_table = false;
    while (lines.next(line)) {
        if (line.empty() || all_dashes(line))
            continue;
        if (starts_with(line, "LINKAGE")) {
            if (header)
                return fail("a second LINKAGE heading");
            header = true;
            continue;
        }
        // mlink heads its file; linkmap starts with the first point.
        if (!header && with_lods)
            return fail(quoted(line) + " where the LINKAGE heading should be");
        if (starts_with(line, "ORDER OF LOCI:"))
            continue;
        // With a sex difference the point is the male fractions, and the
        // female ones that follow come from them by the ratio.
        if (starts_with(line, "FEMALE THETAS")) {
            // Accepted once per point and only before its table, so the female fractions cannot
            // land on a point that already has rows.
            if (open == nullptr || !open->pedigrees.empty() || in_table || !open->female_thetas.empty())
                return fail("a FEMALE THETAS line that does not follow a MALE THETAS line");
            std::string_view rest = line.substr(13);
            for (std::string_view w = next_word(rest); !w.empty(); w = next_word(rest)) {
                double v = 0;
                if (!fraction(w, v))
                    return fail(quoted(w) + " is not a recombination fraction from 0 to 0.5");
                open->female_thetas.push_back(v);
            }
            if (open->female_thetas.size() != open->thetas.size())
                return fail(std::to_string(open->female_thetas.size()) + " female fractions for " +
                            std::to_string(open->thetas.size()) + " male ones");
            continue;
        }
        // Dropping "MALE " leaves a line that starts with THETAS, so both spellings go through the
        // branch below.
        if (starts_with(line, "MALE THETAS"))
            line.remove_prefix(5);
        if (starts_with(line, "THETAS")) {
            // The point before must have a row for each expected pedigree before another may
            // start.
            if (open != nullptr && open->pedigrees.size() != pedigrees.size())
                return fail("a new THETAS line after " + std::to_string(open->pedigrees.size()) + " of " +
                            expected_rows());
            std::string_view rest = line.substr(6);
            likelihood_point point;
            point.line = lines.number();
            for (std::string_view w = next_word(rest); !w.empty(); w = next_word(rest)) {
                double v = 0;
                if (!fraction(w, v))
                    return fail(quoted(w) + " is not a recombination fraction from 0 to 0.5");
                point.thetas.push_back(v);
            }
            if (point.thetas.empty())
                return fail("a THETAS line without values");
            // mlink evaluates its reference first, and again when the grid
            // ends there; any other point twice is no output of the programs.
            if (const likelihood_point* earlier = repeated(points, with_lods ? 1 : 0, point.thetas))
                return fail("the THETAS of line " + std::to_string(earlier->line) + " again");
            points.push_back(std::move(point));
            // Set again after each push_back, which may move the points and leave the old pointer
            // dangling.
            open = &points.back();
            in_table = false;
            continue;
        }
        if (open == nullptr)
            return fail(quoted(line) + " before the first THETAS line");
        if (starts_with(line, "PEDIGREE")) {
            if (in_table || !open->pedigrees.empty())
                return fail("a second pedigree table for one THETAS line");
            in_table = true;
            continue;
        }
        if (starts_with(line, "TOTALS")) {
            // Checked here so that a table with missing rows is reported at its own TOTALS line
            // and not at a later one.
            if (open->pedigrees.size() != pedigrees.size())
                return fail("TOTALS after " + std::to_string(open->pedigrees.size()) + " of " + expected_rows());
            in_table = false;
            continue;
        }
        if (starts_with(line, "-2 LN(LIKE)")) {
            // The value on this line is not read; only its place after the table is checked.
            if (in_table)
                return fail("'-2 LN(LIKE)' before TOTALS");
            continue;
        }
        // The known headings have all been dealt with above, so what is left must be a row of an
        // open table.
        if (!in_table)
            return fail(quoted(line) + " outside a pedigree table");
        std::string_view rest = line;
        int32_t number = 0;
        double ln_like = 0, log10_like = 0;
        // || evaluates from left to right, so the three calls of next_word take the columns in
        // order. The ln likelihood is read only to check its column; the log10 value is the one
        // kept.
        if (!whole(next_word(rest), number) || !real(next_word(rest), ln_like) ||
            !real(next_word(rest), log10_like))
            return fail(quoted(line) + " is not a pedigree, its ln likelihood and its log10 likelihood");
        // Rows must follow the order of `pedigrees`. With 3 and 7 expected, a second row for 5 is
        // reported as "pedigree 5 where pedigree 7 should be", and a third row as standing where
        // TOTALS should be.
        const std::size_t row = open->pedigrees.size();
        if (row >= pedigrees.size() || pedigrees[row] != number)
            return fail("pedigree " + std::to_string(number) + " where " +
                        (row < pedigrees.size() ? "pedigree " + std::to_string(pedigrees[row]) : "TOTALS") +
                        " should be");
        if (with_lods) {
            // The label and its number are separate words. The number is kept as text as well, so
            // that the message below can quote it as printed.
            std::string_view label = next_word(rest);
            double lod = 0;
            const std::string_view value = next_word(rest);
            if (label != "LOD=" || !real(value, lod))
                return fail("pedigree " + std::to_string(number) + " has no 'LOD=' value");
            // Only the upper side is limited; negative lods pass.
            if (lod > largest_lod)
                return fail("pedigree " + std::to_string(number) + " has the lod " + quoted(value) +
                            ", above the largest that the admixture test takes, " +
                            std::to_string(static_cast<int>(largest_lod)));
            open->lods.push_back(lod);
        }
        // An unexpected column is refused instead of dropped. A table with LOD= values therefore
        // fails here when with_lods is false.
        if (!trimmed(rest).empty())
            return fail(quoted(trimmed(rest)) + " after the values of pedigree " + std::to_string(number));
        // Added together once the row has passed, so the same index in both lists means the same
        // pedigree; with with_lods, `lods` keeps step too.
        open->pedigrees.push_back(number);
        open->log10_likes.push_back(log10_like);
    }
    // Has to come before the next test: a point in the list means that `open` is set and may be
    // dereferenced.
    if (points.empty())
        return fail(text.empty() ? "the file is empty" : "no THETAS line");
    // Catches output cut short within the last point, either by missing rows or by a table that no
    // TOTALS line closed.
    if (open->pedigrees.size() != pedigrees.size() || in_table)
        return fail("the file ends after " + std::to_string(open->pedigrees.size()) + " of " + expected_rows());
    return true;
}

std::vector<unknown_error> unknown_errors(std::string_view log)
{
    std::vector<unknown_error> errors;
    line_source lines(log);
    std::string_view line;
    // Errors that come before the first numbered "Ped." line are listed under pedigree 0.
    int32_t pedigree = 0;
    std::string pending;
    while (lines.next(line)) {
        if (starts_with(line, "Ped.")) {
            std::string_view rest = line.substr(4);
            int32_t number = 0;
            if (whole(next_word(rest), number))
                pedigree = number;
            // An explanation left over from the previous pedigree must not be joined to an error
            // of this one.
            pending.clear();
            continue;
        }
        // The marker may stand anywhere in the line; what comes before it is left out of the
        // message.
        const std::size_t error = line.find("ERROR:");
        if (error == std::string_view::npos) {
            // unknown explains an incompatibility before it names it.
            if (starts_with(line, "One incompatibility"))
                pending = std::string(line);
            continue;
        }
        std::string text;
        if (!pending.empty())
            text = std::string(trimmed(pending)) + "; ";
        text += std::string(trimmed(line.substr(error)));
        // Blanks are collapsed before the text is cut, so that padding does not use up the
        // permitted length.
        errors.push_back({pedigree, excerpt(collapsed(text), longest_program_words)});
        // An explanation goes with the first error after it and is not repeated for later ones.
        pending.clear();
    }
    return errors;
}

std::string zero_reference_failure(const std::vector<int32_t>& pedigrees, const std::vector<double>& log10_likes)
{
    // The two lists are matched by index, and the shorter one ends the walk. Only the first
    // pedigree at or below the threshold is named; an empty result means that there is none.
    for (std::size_t f = 0; f < log10_likes.size() && f < pedigrees.size(); ++f)
        if (log10_likes[f] <= zero_log10_likelihood)
            return "pedigree " + std::to_string(pedigrees[f]) +
                   " has a likelihood of zero with the trait unlinked (log10 " + std::to_string(log10_likes[f]) +
                   "), so no lod can be measured against it: fastlink's arithmetic underflows in a pedigree this "
                   "large, or genotypes that no inheritance explains are beyond what unknown checks; split the "
                   "pedigree, or mend its genotypes";
    return {};
}
