// Fixed-column records, then everything done to them: linking, loop
// breaking, conversion to LINKAGE persons, rejoining and allele recoding.
// Nothing may crash, hang, leak or touch freed memory, whatever the records.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pedigree/allele_recoding.h"
#include "pedigree/ped_person.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test_reports::reporting quiet;
    std::FILE* in = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (in == nullptr)
        return 0;
    file_handle file;
    file.attach(in, "fuzz");
    tarvik_pedigree p(4, "FUZZPEDIGREE");
    p.load(file);
    if (p.count() > 2000)
        return 0;

    char* log_text = nullptr;
    size_t log_size = 0;
    file_handle log;
    log.attach(::open_memstream(&log_text, &log_size), "log");

    reporter.clear_last_code();
    p.do_pointers();
    reporter.clear_last_code();
    p.break_loops();
    reporter.clear_last_code();
    p.do_pointers();
    for (int32_t i = 0; i < p.count(); ++i) {
        ppd_person q;
        q.from_tarvik(*p.tarvik_at(i));
        q.output(log);
        ped_person r;
        r.from_tarvik(*p.tarvik_at(i));
    }
    reporter.clear_last_code();
    for (int16_t entry = 0; entry < 3; ++entry)
        recode_alleles(entry, static_cast<int16_t>(1 + entry), &log, p);
    reporter.clear_last_code();
    p.rejoin_loops();
    reporter.clear_last_code();
    p.do_pointers();
    p.unlink_all();
    log.close();
    std::free(log_text);
    return 0;
}
