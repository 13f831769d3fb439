// PED and PPD person lines: the readers must never crash or overrun, the
// hand-written scanner must agree with sscanf on every line, and what is
// read must write out.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pedigree/ped_line_scan.h"
#include "pedigree/ped_person.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

void check_scanner(const std::string& line, bool ppd)
{
    std::vector<char> rest(line.size() + 1, '\0');
    long n[8] = {};
    char sex = 0;
    int want = ppd ? std::sscanf(line.c_str(), " %ld %ld %ld %ld %ld %ld %ld %c %ld %[^\n]", &n[0], &n[1], &n[2],
                                 &n[3], &n[4], &n[5], &n[6], &sex, &n[7], rest.data())
                   : std::sscanf(line.c_str(), " %ld %ld %ld %ld %c %[^\n]", &n[0], &n[1], &n[2], &n[3], &sex,
                                 rest.data());
    if (want < 0)
        want = 0;
    ped_line_scan got;
    int converted = scan_ped_line(line, ppd ? 7 : 4, ppd ? 1 : 0, got);
    int leading = ppd ? 7 : 4;
    bool same = converted == want;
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

template <typename Person>
void read_all(const uint8_t* data, size_t size)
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
    for (int n = 0; n < 10000; ++n) {
        reporter.clear_last_code();
        if (p.input(file) == 0 && reporter.last_code() == 0)
            break;
        if (reporter.last_code() == 0)
            p.output(out);
        Person copy;
        copy = p;
    }
    out.close();
    std::free(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reporter.exit_off();
    reporter.print_off();
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, stop - start);
        check_scanner(line, false);
        check_scanner(line, true);
        start = stop;
    }
    read_all<ped_person>(data, size);
    read_all<ppd_person>(data, size);
    return 0;
}
