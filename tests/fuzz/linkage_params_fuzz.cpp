// A LINKAGE parameter file as locimport reads it: the header lines and the
// locus blocks, each written to a library as soon as it is read.

#include <cstdint>
#include <cstdio>

#include "loci/locus_import.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test_reports::reporting quiet;
    if (size == 0)
        return 0;
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (stream == nullptr)
        return 0;
    file_handle in;
    in.attach(stream, "in.dat");
    file_handle out;
    out.attach(std::fopen("/dev/null", "w"), "/dev/null");
    reporter.clear_last_code();
    // The first byte picks the start number, so that the name check is met.
    convert_loci(in, out, static_cast<int32_t>(data[0]) * 8 - 120);
    return 0;
}
