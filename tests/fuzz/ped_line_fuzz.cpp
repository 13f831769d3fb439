// PED and PPD person lines: the readers must never crash or overrun, the
// hand-written scanner must agree with sscanf on every line, the in-place
// split must agree with the phenotype rule written out, and what is read
// must write out.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pedigree/ped_line.h"
#include "pedigree/ped_line_scan.h"
#include "pedigree/ped_person.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

namespace {

void check_scanner(const std::string& line, bool ppd)
{
    // The bracket conversion has no width limit, so the buffer takes the length of the whole line
    // plus the terminator and no match can run past its end.
    std::vector<char> rest(line.size() + 1, '\0');
    long n[8] = {};
    char sex = 0;
    int want = ppd ? std::sscanf(line.c_str(), " %ld %ld %ld %ld %ld %ld %ld %c %ld %[^\n]", &n[0], &n[1], &n[2],
                                 &n[3], &n[4], &n[5], &n[6], &sex, &n[7], rest.data())
                   : std::sscanf(line.c_str(), " %ld %ld %ld %ld %c %[^\n]", &n[0], &n[1], &n[2], &n[3], &sex,
                                 rest.data());
    // sscanf gives a negative value when the line ends before the first conversion. The scanner
    // has to report that case as 0.
    if (want < 0)
        want = 0;
    ped_line_scan got;
    int converted = scan_ped_line(line, ppd ? 7 : 4, ppd ? 1 : 0, got);
    int leading = ppd ? 7 : 4;
    bool same = converted == want;
    // Fields past the number of conversions are not compared, since neither reader has filled
    // them. With 5 conversions of a PED line, the 4 leading numbers are checked here and the sex
    // below.
    for (int k = 0; same && k < std::min(converted, leading); ++k)
        same = got.numbers[static_cast<std::size_t>(k)] == n[k];
    if (same && converted > leading)
        same = got.sex == sex;
    if (same && ppd && converted > leading + 1)
        same = got.numbers[7] == n[7];
    if (same && converted == (ppd ? 10 : 6))
        same = std::string(got.phenotypes) == std::string(rest.data());
    if (!same)
        std::abort();
}

// The phenotype rule, character by character: a white-space character followed by
// another ends the token, a single one is dropped.
std::vector<std::string> reference_split(const std::string& text)
{
    // These are the characters isspace accepts in the C locale, listed so that neither the locale
    // nor a negative char plays a part.
    auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> out;
    std::string token;
    for (std::size_t i = 0; i < text.size();) {
        if (!white(text[i])) {
            token.push_back(text[i++]);
        } else if (i + 1 < text.size() && white(text[i + 1])) {
            // The token is kept even when empty, so a run of blanks at the start gives an empty
            // first token. The text "1 1  1 2" splits into "11" and "12".
            out.push_back(token);
            token.clear();
            while (i < text.size() && white(text[i]))
                ++i;
        } else {
            ++i;
        }
    }
    if (!token.empty())
        out.push_back(token);
    return out;
}

// The phenotypes that parse_ped_line leaves in the line, against the
// reference split of the text that the scan finds.
void check_split(const std::string& line, const ped_line_format& format)
{
    // The parser splits its argument in place, so it gets a copy and the scan below still sees the
    // line untouched.
    std::string buffer = line;
    ped_line parsed;
    ped_line_status status = parse_ped_line(buffer, format, parsed);
    if (status != ped_line_status::person && status != ped_line_status::too_many_phenotypes)
        return;
    ped_line_scan scan;
    std::vector<std::string> want;
    // Without a phenotype conversion the expected list stays empty, and the parser must then have
    // stored no phenotypes.
    if (scan_ped_line(line, format.leading, format.trailing, scan) > format.fields())
        want = reference_split(std::string(scan.phenotypes));
    bool too_many = want.size() > ped_line::max_phenotypes;
    if (too_many)
        want.resize(ped_line::max_phenotypes);
    std::vector<std::string> got(parsed.phenotypes.begin(), parsed.phenotypes.begin() + parsed.phenotype_count);
    // The status is checked in both directions: it must report an excess exactly when the
    // reference had to be cut.
    if (got != want || too_many != (status == ped_line_status::too_many_phenotypes))
        std::abort();
}

template <typename Person> void read_all(const uint8_t* data, size_t size)
{
    std::FILE* in = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (in == nullptr)
        return;
    file_handle file;
    file.attach(in, "fuzz");
    char* written = nullptr;
    size_t written_size = 0;
    file_handle out;
    out.attach(::open_memstream(&written, &written_size), "out");
    Person p;
    // The cap bounds the work even if a reader goes on returning without reaching the end. The
    // same object takes one person after another.
    for (int n = 0; n < 10000; ++n) {
        // An error from the previous person would otherwise look like one from this read, and the
        // end test below needs a clear code.
        reporter.clear_last_code();
        if (p.input(file) == 0 && reporter.last_code() == 0)
            break;
        if (reporter.last_code() == 0)
            p.output(out);
        // Assignment is exercised after failed reads too, when the person may be only partly
        // filled.
        Person copy;
        copy = p;
    }
    // The stream may still move its buffer while open, so it is closed before the buffer is freed.
    out.close();
    std::free(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test_reports::reporting quiet;
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The newline stays with its line, and a last line without one is still checked.
        std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, stop - start);
        check_scanner(line, false);
        check_scanner(line, true);
        check_split(line, ped_format);
        check_split(line, ppd_format);
        start = stop;
    }
    read_all<ped_person>(data, size);
    read_all<ppd_person>(data, size);
    return 0;
}
