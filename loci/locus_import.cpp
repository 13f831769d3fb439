#include "loci/locus_import.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "loci/linkage_locus_reader.h"
#include "loci/locus.h"
#include "loci/text_cursor.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

// Line 1 holds the number of loci, the risk locus and the sex-linked flag.
bool read_header(file_handle& in, int32_t& loci, bool& sex_linked)
{
    std::string line;
    if (!in.read_line(line))
        return false;
    text_cursor cursor(line);
    int32_t risk_locus = 0, flag = 0;
    if (!cursor.read_int(loci) || !cursor.read_int(risk_locus) || !cursor.read_int(flag))
        return false;
    sex_linked = flag != 0;
    // The mutation line and the order of loci only have to be there.
    return in.read_line(line) && in.read_line(line);
}

// "L%03d" of the number, or none when that does not fit four characters.
std::optional<std::string> generated_name(int64_t number)
{
    if (number > 999 || number < -99)
        return std::nullopt;
    char name[8];
    std::snprintf(name, sizeof name, "L%03d", static_cast<int>(number));
    return std::string(name);
}

} // namespace

int16_t convert_loci(file_handle& in, file_handle& out, int32_t start_num)
{
    int32_t loci = 0;
    bool sex_linked = false;
    if (!read_header(in, loci, sex_linked)) {
        reporter.report(report_code::file_error, "Problem reading %s", in.name_text());
        return 0;
    }
    // Nothing would be converted, and success would hide a broken file.
    if (loci < 0) {
        reporter.report(report_code::bad_input, "%s: line 1 gives a negative number of loci, %d\n", in.name_text(),
                        static_cast<int>(loci));
        return 0;
    }
    for (int32_t q = 0; q < loci; ++q) {
        locus l(20, 20);
        if (l.allele_capacity() < 20 || l.class_capacity() < 20)
            return 0;
        linkage_block got = read_linkage_block(in, sex_linked, l);
        if (got == linkage_block::none_left) {
            reporter.report(report_code::input_ended, "Only converted %d loci", static_cast<int>(q));
            return 0;
        }
        if (got == linkage_block::failed)
            return 0;
        int64_t number = static_cast<int64_t>(start_num) + q;
        std::optional<std::string> name = generated_name(number);
        if (!name) {
            reporter.report(report_code::unsupported_locus, "Locus number %lld does not fit a 4-character locus name\n",
                            static_cast<long long>(number));
            return 0;
        }
        l.locus_name = *name;
        l.output(out);
    }
    return 1;
}

void convert_loci(const std::string& infile, const std::string& outfile, int32_t start_num)
{
    file_handle in;
    file_handle out;
    if (!in.open(infile, "r") || !out.open(outfile, "a"))
        return;
    try {
        convert_loci(in, out, start_num);
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, nullptr);
    }
}
