/*
 * Reads one table of lod scores and appends its runs to the caller's list, returning an empty
 * string or a message that names the first misfit. read_lod_table cuts the stream into lines and
 * hands them to table_parser, whose header decides between a tidy table, with one point per row,
 * and a wide one, with one family per row. In a tidy table the first family of a run fixes the
 * points that its later families must repeat. That is checked row by row and again when a family
 * ends, so finish has to follow the last line.
 */
#include "hetlod/lod_table_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace {

// The order matters: tidy_row reads fields[0] to fields[5] by position, and fail_tidy takes a
// column's name from here.
constexpr std::string_view tidy_columns[] = {"run", "loci", "family", "pedigree", "theta", "lod"};
constexpr std::size_t tidy_width = std::size(tidy_columns);
// The map columns that may follow the six, in either order.
constexpr std::string_view chromosome_column = "chromosome";
constexpr std::string_view position_column = "position";
constexpr std::size_t absent = std::string_view::npos;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split_tabs(std::string_view line)
{
    // Empty fields are kept, so "a\t\tb" gives three and the columns hold their places. Even an
    // empty line gives one field, which lets header call front().
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

std::vector<std::string_view> split_blanks(std::string_view line)
{
    // Unlike in split_tabs, a run of blanks is one separator and no field is empty, so a line of
    // blanks gives an empty list.
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A field as a message quotes it: printable, and short enough for a line.
std::string quoted(std::string_view field)
{
    constexpr std::size_t longest = 40;
    std::string text = "\"";
    for (std::size_t i = 0; i < field.size() && i < longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        text.push_back(c >= ' ' && c < 0x7f ? static_cast<char>(c) : '?');
    }
    if (field.size() > longest)
        text += "...";
    return text + "\"";
}

// "1 point", "2 points".
std::string counted(std::size_t count, const std::string& thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string shown(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The whole field as a number; a lod may also be minus infinity, which
// excludes its point like any lod below -30.
std::optional<double> number_of(std::string_view field, bool minus_infinity_allowed)
{
    // strtod needs text that ends in a NUL, which a view into the middle of a line does not have.
    const std::string text(trimmed(field));
    if (text.empty())
        return std::nullopt;
    char* stop = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &stop);
    // The whole field: a NUL inside it ends the C text early.
    if (stop != text.c_str() + text.size() || std::isnan(value))
        return std::nullopt;
    // strtod gives infinity both for "-inf" and for a number too large to hold, but only the
    // second sets errno to ERANGE. So "-inf" can pass as a lod, while "-1e999" is refused.
    if (std::isinf(value) && !(minus_infinity_allowed && value < 0 && errno != ERANGE))
        return std::nullopt;
    return value;
}

std::optional<long> integer_of(std::string_view field)
{
    const std::string text(trimmed(field));
    if (text.empty())
        return std::nullopt;
    char* stop = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &stop, 10);
    // Out of range, strtol returns the nearest limit and sets ERANGE; without this test an
    // overlong number would pass as that limit.
    if (stop != text.c_str() + text.size() || errno == ERANGE)
        return std::nullopt;
    return value;
}

std::string beyond_largest(double lod)
{
    return "the lod score " + shown(lod) + " is above " + shown(largest_lod) +
           ", the largest that the test takes; no family gives such a lod, so the table is in error";
}

// Holds what must be remembered between the lines of one table. The calls go header once, row for
// the lines after it, then finish, with set_line before a line so that messages can name it. After
// the first false the parsing must stop, because runs_ may then hold a half-read family.
class table_parser {
public:
    table_parser(std::string source, std::vector<run_lods>& runs) : source_(std::move(source)), runs_(runs) {}

    // False once a line does not fit; message() then says why.
    bool header(std::string_view line);
    bool row(std::string_view line);
    bool finish();

    void set_line(long line) { line_ = line; }
    const std::string& message() const { return message_; }

private:
    bool fail(std::size_t column, const std::string& what, std::string_view name = {});
    bool fail_tidy(std::size_t column, const std::string& what);
    bool tidy_header(const std::vector<std::string_view>& fields);
    bool wide_header(const std::vector<std::string_view>& fields);
    bool tidy_row(std::string_view line);
    bool wide_row(std::string_view line);
    bool end_tidy_family();
    bool tidy_map(const std::vector<std::string_view>& fields, run_lods& run, bool first_row, bool first_family);

    std::string source_;
    // The caller's list, held by reference, so it must outlive the parser; it may already hold the
    // runs of other tables.
    std::vector<run_lods>& runs_;
    long line_ = 0;
    std::string message_;
    bool tidy_ = false;
    std::size_t width_ = tidy_width; // the tidy header's columns
    std::size_t chromosome_at_ = absent, position_at_ = absent;
    std::size_t first_run_ = 0; // the runs of this table start here

    // Wide table: the family names seen.
    std::set<std::string, std::less<>> wide_names_;
    // Tidy table: the runs seen by name (their index), the families of the
    // current run, and where the current family stands.
    std::map<std::string, std::size_t, std::less<>> run_index_;
    std::set<std::pair<std::string, long>> run_families_;
    // A copy, since the views handed to row point into a buffer that the next line overwrites.
    std::string family_;
    long pedigree_ = 0;
    long family_line_ = 0;
    bool in_family_ = false;
};

// Always returns false, so that a check can store its message and leave in one statement. Columns
// count from 1, while the field indexes count from 0.
bool table_parser::fail(std::size_t column, const std::string& what, std::string_view name)
{
    message_ = source_ + ":" + std::to_string(line_) + ": column " + std::to_string(column) +
               (name.empty() ? "" : " (" + std::string(name) + ")") + ": " + what;
    return false;
}

bool table_parser::fail_tidy(std::size_t column, const std::string& what)
{
    return fail(column, what, tidy_columns[column - 1]);
}

bool table_parser::header(std::string_view line)
{
    if (line.starts_with(byte_order_mark))
        line.remove_prefix(byte_order_mark.size());
    const std::vector<std::string_view> tabbed = split_tabs(line);
    // Needs both the word "run" and a tab after it, so a wide table that labels its names' column
    // "run" but separates with spaces stays wide.
    if (trimmed(tabbed.front()) == tidy_columns[0] && tabbed.size() > 1)
        return tidy_header(tabbed);
    return wide_header(split_blanks(line));
}

bool table_parser::tidy_header(const std::vector<std::string_view>& fields)
{
    for (std::size_t c = 0; c < tidy_width; ++c) {
        // A missing column counts as empty, so a short header is reported at the first column it
        // lacks: "run\tloci\tfamily" fails at column 4.
        const std::string_view found = c < fields.size() ? trimmed(fields[c]) : "";
        if (found != tidy_columns[c])
            return fail(c + 1,
                        "the header of a tidy table is run, loci, family, pedigree, "
                        "theta, lod, tab-separated; expected \"" +
                            std::string(tidy_columns[c]) + "\", found " + quoted(found));
    }
    for (std::size_t c = tidy_width; c < fields.size(); ++c) {
        const std::string_view found = trimmed(fields[c]);
        // Any name but chromosome borrows the position slot here, and the test below then refuses
        // the unknown ones. A slot that is already filled means that the column came twice.
        std::size_t& at = found == chromosome_column ? chromosome_at_ : position_at_;
        if ((found != chromosome_column && found != position_column) || at != absent)
            return fail(c + 1,
                        "after run, loci, family, pedigree, theta, lod a tidy table may have the "
                        "columns chromosome and position, each once; found " +
                            quoted(found));
        at = c;
    }
    width_ = fields.size();
    tidy_ = true;
    first_run_ = runs_.size();
    return true;
}

bool table_parser::wide_header(const std::vector<std::string_view>& fields)
{
    run_lods run;
    run.name = source_;
    // A first word that is no number labels the names' column.
    const std::size_t first = !fields.empty() && !number_of(fields[0], false) ? 1 : 0;
    // For "family 0 0.1" the walk starts at 1 and gives θ 0 and 0.1; for "0 0.1" it starts at 0.
    // Column numbers in messages still count the label.
    for (std::size_t c = first; c < fields.size(); ++c) {
        const std::optional<double> theta = number_of(fields[c], false);
        if (!theta)
            return fail(c + 1, "expected a θ value in the header, found " + quoted(fields[c]));
        run.theta.push_back(*theta);
    }
    if (run.theta.empty())
        return fail(first + 1,
                    "expected a header line of θ values, or a tidy table's header "
                    "run, loci, family, pedigree, theta, lod");
    runs_.push_back(std::move(run));
    return true;
}

bool table_parser::row(std::string_view line)
{
    // Besides skipping blank lines, this guarantees wide_row at least one field, so its use of
    // fields[0] is valid.
    if (trimmed(line).empty())
        return true;
    return tidy_ ? tidy_row(line) : wide_row(line);
}

bool table_parser::wide_row(std::string_view line)
{
    run_lods& run = runs_.back();
    const std::vector<std::string_view> fields = split_blanks(line);
    const std::size_t n = run.theta.size();
    const std::string name(fields[0]);
    if (wide_names_.contains(name))
        return fail(1, "family " + quoted(name) + " appears twice");
    // A row needs its name and n scores. With three θ values, "A 0.1 0.2" has 3 fields instead of
    // 4, so the message points at column 4 and counts 2 lod scores.
    if (fields.size() < n + 1)
        return fail(fields.size() + 1, "family " + quoted(name) + " has " +
                                           counted(fields.size() - 1, "lod score") + "; the header has " +
                                           counted(n, "θ value"));
    if (fields.size() > n + 1)
        return fail(n + 2, "family " + quoted(name) + " has more lod scores than the header's " +
                               counted(n, "θ value") + ": " + quoted(fields[n + 1]));
    // The scores are gathered aside and stored only when the whole row fits, so families and lods
    // keep the same length.
    std::vector<double> lods;
    for (std::size_t c = 1; c <= n; ++c) {
        const std::optional<double> lod = number_of(fields[c], true);
        if (!lod)
            return fail(c + 1, "expected a lod score, found " + quoted(fields[c]));
        if (*lod > largest_lod)
            return fail(c + 1, beyond_largest(*lod));
        lods.push_back(*lod);
    }
    wide_names_.insert(name);
    run.families.push_back(name);
    run.lods.push_back(std::move(lods));
    return true;
}

bool table_parser::tidy_row(std::string_view line)
{
    const std::vector<std::string_view> fields = split_tabs(line);
    const std::string expected = "expected " + std::to_string(width_) + " tab-separated columns, found ";
    if (fields.size() < width_)
        return fail(fields.size() + 1, expected + std::to_string(fields.size()));
    if (fields.size() > width_)
        return fail(width_ + 1, expected + std::to_string(fields.size()));
    const std::string_view name = trimmed(fields[0]);
    const std::string_view loci = trimmed(fields[1]);
    const std::string_view family = trimmed(fields[2]);
    if (name.empty())
        return fail_tidy(1, "is empty");
    if (family.empty())
        return fail_tidy(3, "is empty");
    const std::optional<long> pedigree = integer_of(fields[3]);
    if (!pedigree)
        return fail_tidy(4, "expected a pedigree number, found " + quoted(fields[3]));
    const std::optional<double> theta = number_of(fields[4], false);
    if (!theta)
        return fail_tidy(5, "expected a θ value, found " + quoted(fields[4]));
    const std::optional<double> lod = number_of(fields[5], true);
    if (!lod)
        return fail_tidy(6, "expected a lod score, found " + quoted(fields[5]));
    if (*lod > largest_lod)
        return fail_tidy(6, beyond_largest(*lod));

    // The size test limits the match to runs of this table: a run of the same name at the end of
    // an earlier table must not be continued.
    const bool same_run = runs_.size() > first_run_ && runs_.back().name == name;
    const bool same_family = same_run && in_family_ && family_ == family && pedigree_ == *pedigree;
    // The former family must be closed before a new run is added, because end_tidy_family looks at
    // runs_.back().
    if (!same_family && in_family_ && !end_tidy_family())
        return false;
    if (!same_run) {
        if (run_index_.contains(name))
            return fail_tidy(1, "run " + quoted(name) +
                                    " appears again after another run; the rows of a run "
                                    "must stand together");
        run_index_.emplace(std::string(name), runs_.size());
        // A family may recur in another run; only within one run is a second appearance refused.
        run_families_.clear();
        run_lods& added = runs_.emplace_back();
        added.name = name;
        added.loci = loci;
        // linkprep names a LINKMAP run's moving locus in brackets.
        added.interval_fractions = loci.find('[') != std::string_view::npos;
    }
    run_lods& run = runs_.back();
    if (run.loci != loci)
        return fail_tidy(2, "run " + quoted(name) + " has the loci " + quoted(run.loci) +
                                " on its first row, found " + quoted(loci));
    if (!same_family) {
        const std::pair<std::string, long> key(std::string(family), *pedigree);
        if (run_families_.contains(key))
            return fail_tidy(3, "family " + quoted(family) + ", pedigree " + std::to_string(*pedigree) +
                                    ", appears again in run " + quoted(name) +
                                    "; the rows of a family must stand together");
        run_families_.insert(key);
        run.families.push_back(std::string(family));
        run.lods.emplace_back();
        family_ = family;
        pedigree_ = *pedigree;
        in_family_ = true;
    }
    // Set only after the former family was closed, since end_tidy_family still needed that
    // family's own last line.
    family_line_ = line_;
    std::vector<double>& lods = run.lods.back();
    // The points already stored, hence the zero-based index of this row's point. tidy_map works
    // out the same index from the same size, so the lod may be stored only after it has run.
    const std::size_t k = lods.size();
    if (!tidy_map(fields, run, !same_run, run.lods.size() == 1))
        return false;
    // The first family writes the θ list, and later ones are compared with it exactly. If it had
    // 0, 0.1 and 0.2, a second family that goes 0, 0.2 fails at k = 1, reported as point 2.
    if (run.lods.size() == 1) {
        run.theta.push_back(*theta);
    } else if (k >= run.theta.size()) {
        return fail_tidy(5, "family " + quoted(family) +
                                " has more points than the first "
                                "family of run " +
                                quoted(name) + " (" + std::to_string(run.theta.size()) + ")");
    } else if (*theta != run.theta[k]) {
        return fail_tidy(5, "point " + std::to_string(k + 1) + " of family " + quoted(family) + " is θ " +
                                shown(*theta) + ", but θ " + shown(run.theta[k]) + " in the first family of run " +
                                quoted(name) + "; every family needs the same points in the same order");
    }
    lods.push_back(*lod);
    return true;
}

// The map columns of a row: one chromosome for the whole run, and at each
// point the first family's position, or no position anywhere in the run.
bool table_parser::tidy_map(const std::vector<std::string_view>& fields, run_lods& run, bool first_row,
                            bool first_family)
{
    if (chromosome_at_ != absent) {
        const std::string_view chromosome = trimmed(fields[chromosome_at_]);
        if (first_row)
            run.chromosome = chromosome;
        else if (run.chromosome != chromosome)
            return fail(chromosome_at_ + 1,
                        "run " + quoted(run.name) + " is on chromosome " + quoted(run.chromosome) +
                            " on its first row, found " + quoted(chromosome),
                        chromosome_column);
    }
    if (position_at_ == absent)
        return true;
    const std::string_view cell = trimmed(fields[position_at_]);
    // An empty cell means no position, which is allowed; text that is no number is an error. Both
    // give an empty optional, so the next test looks at the cell again.
    const std::optional<double> position = cell.empty() ? std::nullopt : number_of(cell, false);
    if (!cell.empty() && !position)
        return fail(position_at_ + 1, "expected a map position in centimorgans, or nothing, found " + quoted(cell),
                    position_column);
    const std::size_t k = run.lods.back().size();
    // The run's first row decides, and later rows read that decision from run.position, which is
    // non-empty once the first row has stored a position.
    const bool mapped = first_row ? position.has_value() : !run.position.empty();
    if (position.has_value() != mapped)
        return fail(position_at_ + 1,
                    "run " + quoted(run.name) + (mapped ? " has a" : " has no") +
                        " map position on its first row; give every row of a run a position, or none",
                    position_column);
    if (!position)
        return true;
    // Positions are stored in step with θ. In a later family a point past the end is let through
    // here, because tidy_row reports it against the θ list.
    if (first_family)
        run.position.push_back(*position);
    else if (k < run.position.size() && *position != run.position[k])
        return fail(position_at_ + 1,
                    "point " + std::to_string(k + 1) + " of family " + quoted(family_) + " is at " +
                        shown(*position) + " cM, but at " + shown(run.position[k]) +
                        " cM in the first family of run " + quoted(run.name),
                    position_column);
    return true;
}

// A family that ends short of the run's points is reported at its last row.
bool table_parser::end_tidy_family()
{
    in_family_ = false;
    const run_lods& run = runs_.back();
    // A run's first family is complete by definition. A later one cannot have more points, since
    // tidy_row refuses them, so after the test k is below the size and theta[k] is the first
    // missing point.
    const std::size_t k = run.lods.back().size();
    if (k == run.theta.size())
        return true;
    line_ = family_line_;
    return fail_tidy(5, "family " + quoted(family_) + " has " + counted(k, "point") +
                            ", but the first family of run " + quoted(run.name) + " has " +
                            std::to_string(run.theta.size()) + "; θ " + shown(run.theta[k]) + " is missing");
}

bool table_parser::finish()
{
    // Wide rows are checked whole, one by one; only the last tidy family has no following row to
    // close it.
    return !tidy_ || !in_family_ || end_tidy_family();
}

} // namespace

std::string read_lod_table(std::FILE* stream, const std::string& source, std::vector<run_lods>& runs)
{
    table_parser parser(source, runs);
    // getline allocates this buffer, enlarges it and reuses it for the next line, so the one free
    // after the loop releases it, and a view into it lasts for a single turn.
    char* buffer = nullptr;
    std::size_t capacity = 0;
    long number = 0;
    bool have_header = false;
    bool fits = true;
    auto take = [&](std::string_view line) {
        parser.set_line(++number);
        if (have_header)
            return parser.row(line);
        // A byte-order mark alone on its line is skipped like a blank line; a mark in front of the
        // header's text is left for header to drop.
        if (trimmed(line).empty() || line == byte_order_mark)
            return true;
        have_header = true;
        return parser.header(line);
    };
    ssize_t length;
    int error = 0;
    while (fits) {
        errno = 0;
        length = ::getline(&buffer, &capacity, stream);
        // A line that a read error cut short is no line of the table.
        if (std::ferror(stream)) {
            error = errno != 0 ? errno : EIO;
            break;
        }
        if (length < 0)
            break;
        std::string_view chunk(buffer, static_cast<std::size_t>(length));
        if (chunk.ends_with('\n'))
            chunk.remove_suffix(1);
        // A carriage return ends a line too, alone or before the line feed.
        const bool ends_in_cr = chunk.ends_with('\r');
        // Lines that end in lone carriage returns arrive from getline as one chunk: "a\rb\r\n" is
        // taken as the lines "a" and "b".
        for (std::size_t cr; fits && (cr = chunk.find('\r')) != std::string_view::npos;) {
            fits = take(chunk.substr(0, cr));
            chunk.remove_prefix(cr + 1);
        }
        // After a final carriage return the empty rest is no further line, so "a\r\n" counts once.
        // A bare "\n" has no carriage return and still counts as a blank line, which keeps the
        // line numbers right.
        if (fits && !(chunk.empty() && ends_in_cr))
            fits = take(chunk);
    }
    std::free(buffer);
    // A read error is looked at first: fits is still true then, and the part read so far could
    // otherwise pass for a whole table.
    if (error != 0)
        return source + ": could not be read: " + std::strerror(error);
    if (!fits)
        return parser.message();
    if (!have_header)
        return source +
               ": the table is empty; expected a header line of θ values, or the "
               "tidy header run, loci, family, pedigree, theta, lod";
    parser.set_line(number);
    if (!parser.finish())
        return parser.message();
    // Empty means success. After a message, runs may already hold part of this table, so a caller
    // has to go by the returned text.
    return {};
}
