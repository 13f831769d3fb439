/*
 * Reads one locus block of a parameter file into the caller's locus, line by line. A block_reader
 * made for that one block passes over lines until one gives two integers, the type and the allele
 * count, checks the count against the locus's tables, then takes the frequency line and whatever
 * lines the type calls for. A step that fails returns false, which read() turns into
 * linkage_block::failed. Counts are stored before the rows they describe are read, so after a
 * failure the target may hold part of a block and must not be used.
 */
#include "loci/linkage_locus_reader.h"

#include <cmath>
#include <string>
#include <string_view>

#include "loci/locus.h"
#include "loci/text_cursor.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/numbers.h"

namespace {

// What one locus record can hold.
constexpr int32_t max_alleles = 20;
constexpr int32_t max_classes = 20;
// The same value as allele::max_code, so a code read here stays within that limit.
constexpr int32_t max_factors = 21;

// Reads the lines of one block; each step fails with the block's message.
class block_reader {
public:
    // Keeps references and a view, not copies: the file, the locus and the text behind the label
    // must outlive the reader.
    block_reader(file_handle& file, bool sex_linked, locus& target, std::string_view label)
        : file_(file), sex_linked_(sex_linked), l_(target), label_(label)
    {
    }
    linkage_block read();
    // The block's first line, once read() has found it.
    const std::string& locus_line() const { return head_; }

private:
    // The next line; false, after the end-of-file report, when none is left.
    bool line();
    bool fail(report_code code, const char* message)
    {
        // read_number() has already named the number that is not finite; a step's own message,
        // such as "Not enough means", would report the same fault again with the wrong reason.
        if (!refused_)
            reporter.report(code, "%s", message);
        return false;
    }
    // The refusals beyond the classic messages name the file and the line
    // just read.
    bool refuse(const char* message)
    {
        return reporter.fail(report_code::unsupported_locus, "%s:%lld: %s", file_.name_text(),
                             static_cast<long long>(file_.lines_read()), message);
    }
    bool negative(int32_t count, const char* what)
    {
        return reporter.fail(report_code::unsupported_locus, "%s:%lld: a locus cannot have %d %s\n",
                             file_.name_text(), static_cast<long long>(file_.lines_read()),
                             static_cast<int>(count), what);
    }
    // Like " %lf", refusing an infinity or a NaN (code 5).
    bool read_number(text_cursor& cursor, double& value);
    bool read_frequencies();
    void name_alleles();
    bool read_quantitative();
    bool read_affection();
    bool read_binary_codes();

    file_handle& file_;
    bool sex_linked_;
    locus& l_;
    std::string_view label_;
    std::string line_;
    // Set by read_number() and not cleared again, which is enough because a reader serves a single
    // block and the first refusal ends it.
    bool refused_ = false;
    std::string head_;
};

// False has two causes: no number could be read, which the caller reports through fail(), or the
// number is an infinity or a NaN, which is reported here.
bool block_reader::read_number(text_cursor& cursor, double& value)
{
    if (!cursor.read_double(value))
        return false;
    if (std::isfinite(value))
        return true;
    std::string_view text = cursor.last_number();
    reporter.report(report_code::unsupported_locus, "%s:%lld: locus %.*s: the number %.*s is not finite\n",
                    file_.name_text(), static_cast<long long>(file_.lines_read()), static_cast<int>(label_.size()),
                    label_.data(), static_cast<int>(text.size()), text.data());
    // The message is the refusal; the caller's own is not given.
    refused_ = true;
    return false;
}

// For lines inside a block, where the end of the file is a fault. A read error gets no end-of-file
// message on top.
bool block_reader::line()
{
    if (file_.read_line(line_))
        return true;
    if (!file_.read_failed())
        reporter.report(report_code::input_ended, "Unexpected end of file reached");
    return false;
}

linkage_block block_reader::read()
{
    // Codes are appended character by character in read_binary_codes(), so codes left from an
    // earlier block would run on into the new ones. Fields that this type does not read also get
    // their defaults here.
    l_.reset();
    int32_t type = 0, alleles = 0;
    for (;;) {
        // line() would report the end of the file, but before a locus line that end is ordinary
        // and gives none_left without a message. Lines that do not yield two integers are passed
        // over.
        if (!file_.read_line(line_))
            return file_.read_failed() ? linkage_block::failed : linkage_block::none_left;
        text_cursor cursor(line_);
        if (cursor.read_int(type) && cursor.read_int(alleles))
            break;
    }
    head_ = line_;
    // The table size counts as well as the constant: later steps take the first allele_count slots
    // as a span, which must not be longer than the table. The test also comes before the count is
    // narrowed to 16 bits.
    if (alleles > max_alleles || alleles > l_.allele_capacity()) {
        refuse("Can only deal with 20 alleles per locus\n");
        return linkage_block::failed;
    }
    // The library holds a quantitative locus as two alleles and three
    // means; any other count would read back as different loci.
    // A negative count would make an entry without alleles, a locus that
    // the file never described.
    if (alleles < 0) {
        negative(alleles, "alleles");
        return linkage_block::failed;
    }
    if (type == quantitative && alleles != 2) {
        refuse("Can only deal with 2 alleles per quantitative locus\n");
        return linkage_block::failed;
    }
    l_.type = static_cast<int16_t>(type);
    l_.allele_count = static_cast<int16_t>(alleles);

    if (!read_frequencies())
        return linkage_block::failed;
    // These two types leave the allele names empty; numbered alleles, binary factors and any other
    // type number get one-character names.
    if (type != quantitative && type != affection)
        name_alleles();
    bool ok = true;
    if (type == quantitative)
        ok = read_quantitative();
    else if (type == affection)
        ok = read_affection();
    else if (type == binary_factors)
        ok = read_binary_codes();
    return ok ? linkage_block::read : linkage_block::failed;
}

// All frequencies must stand on one line, since a short line fails instead of continuing on the
// next. With 0 alleles the line is still consumed, which keeps the following steps in place.
bool block_reader::read_frequencies()
{
    if (!line())
        return false;
    text_cursor cursor(line_);
    for (allele& a : l_.alleles().first(static_cast<std::size_t>(l_.allele_count)))
        if (!read_number(cursor, a.frequency))
            return fail(report_code::missing_value, "Not enough allele freqs");
    return true;
}

// Names run from 1 to 9 and then from a: index 8 gives "9", index 9 gives "a", and the twentieth
// allele, index 19, gives "k".
void block_reader::name_alleles()
{
    for (int16_t i = 0; i < l_.allele_count; ++i)
        l_.alleles()[static_cast<std::size_t>(i)].name =
            std::string(1, static_cast<char>(i < 9 ? '1' + i : 'a' + i - 9));
}

bool block_reader::read_quantitative()
{
    if (!line())
        return false;
    if (decimal_value(line_) != 1)
        return fail(report_code::unsupported_locus, "Can only deal with one quantitative variable per locus");
    if (!line())
        return false;
    text_cursor means(line_);
    double m0, m2, m1;
    // The file lists the means in the order 0, 2, 1, so a line "1 3 2" is stored as {1, 2, 3}.
    // Reading straight into the slots would swap the last two.
    if (!read_number(means, m0) || !read_number(means, m2) || !read_number(means, m1))
        return fail(report_code::missing_value, "Not enough means");
    l_.means = {m0, m1, m2};
    if (!line())
        return false;
    text_cursor variance(line_);
    if (!read_number(variance, l_.variance))
        return fail(report_code::missing_value, "Missing variance");
    if (!line())
        return false;
    text_cursor multiplier(line_);
    if (!read_number(multiplier, l_.het_multiplier))
        return fail(report_code::missing_value, "Missing variance multiplier");
    return true;
}

bool block_reader::read_affection()
{
    if (!line())
        return false;
    int32_t classes = 0;
    if (!text_cursor(line_).read_int(classes))
        return fail(report_code::missing_value, "Missing number of liability classes");
    // Tested before the loop below indexes both penetrance tables, which locus allocates with the
    // same number of rows.
    if (classes > max_classes || classes > l_.class_capacity())
        return refuse("Can only deal with 20 liability classes per locus\n");
    if (classes < 0)
        return negative(classes, "liability classes");
    l_.class_count = static_cast<int16_t>(classes);
    for (int16_t i = 0; i < l_.class_count; ++i) {
        auto& row = l_.penetrances()[static_cast<std::size_t>(i)];
        auto& male = l_.male_penetrances()[static_cast<std::size_t>(i)];
        if (!line())
            return false;
        text_cursor cursor(line_);
        if (!read_number(cursor, row[0]) || !read_number(cursor, row[1]) || !read_number(cursor, row[2]))
            return fail(report_code::missing_value, "Not enough penetrances");
        // A sex-linked class takes a second line with two male values, so a wrong flag would put
        // each later read on the wrong line.
        if (sex_linked_) {
            if (!line())
                return false;
            text_cursor male_line(line_);
            if (!read_number(male_line, male[0]) || !read_number(male_line, male[1]))
                return fail(report_code::missing_value, "Not enough male penetrances");
        } else {
            // Without sex linkage the male row repeats the first and last of the three values: 0.1
            // 0.5 0.9 gives 0.1 0.9.
            male = {row[0], row[2]};
        }
    }
    return true;
}

bool block_reader::read_binary_codes()
{
    if (!line())
        return false;
    int32_t factors = 0;
    if (!text_cursor(line_).read_int(factors))
        return fail(report_code::missing_value, "Missing number of binary factors");
    if (factors > max_factors)
        return refuse("Can only deal with 21 binary factors per locus\n");
    if (factors < 0)
        return negative(factors, "binary factors");
    // One line per allele is consumed even when the factor count is 0. The codes then stay empty,
    // and locus::binary_factor_count() falls back to the allele count.
    for (allele& a : l_.alleles().first(static_cast<std::size_t>(l_.allele_count))) {
        if (!line())
            return false;
        text_cursor cursor(line_);
        for (int32_t f = 0; f < factors; ++f) {
            char c;
            if (!cursor.read_char(c))
                return fail(report_code::missing_value, "Not enough binary codes");
            a.code.push_back(c);
        }
    }
    return true;
}

} // namespace

linkage_block read_linkage_block(file_handle& file, bool sex_linked, locus& target, std::string_view label)
{
    return block_reader(file, sex_linked, target, label).read();
}

// The line is handed over whatever the outcome: empty when no locus line was found, otherwise the
// line itself, even if the block failed after it.
linkage_block read_linkage_block(file_handle& file, bool sex_linked, locus& target, std::string_view label,
                                 std::string& locus_line)
{
    block_reader reader(file, sex_linked, target, label);
    const linkage_block got = reader.read();
    locus_line = reader.locus_line();
    return got;
}

// Folds none_left and failed into 0, so a caller that must tell the end of the file from a fault
// needs read_linkage_block().
int16_t read_linkage_locus(file_handle& file, bool sex_linked, locus& target)
{
    return read_linkage_block(file, sex_linked, target) == linkage_block::read ? 1 : 0;
}
