// Locus-library entries read through work_locus, copied both ways and
// written again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "loci/locus.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

namespace {

// Aborting makes a broken limit count as a crash for the fuzzer. The limits are tested before the
// alleles are walked.
void check(const locus& l)
{
    if (l.allele_count < 0 || l.allele_count > l.allele_capacity() || l.class_count < 0 ||
        l.class_count > l.class_capacity() || l.male_class_count > l.class_capacity() ||
        l.locus_name.size() > locus::max_locus_name || l.description.size() > locus::max_description)
        std::abort();
    for (const allele& a : l.alleles())
        if (a.name.size() > allele::max_name || a.code.size() > allele::max_code)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test_reports::reporting quiet;
    if (size == 0)
        return 0;
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (stream == nullptr)
        return 0;
    file_handle library;
    // The raw stream pointer is kept as well, because the loop below asks it for the end of the
    // data.
    library.attach(stream, "library");
    std::FILE* sink = std::fopen("/dev/null", "w");
    file_handle out;
    out.attach(sink, "/dev/null");

    locus stored;
    // Starts with its own small sizes and later keeps the previous entry, so assignment meets
    // targets of differing sizes.
    locus kept(2, 2);
    // The cap ends the run even if reading an entry takes nothing from the stream and its end
    // never comes.
    for (int entries = 0; entries < 100000 && !std::feof(stream); ++entries) {
        reporter.clear_last_code();
        stored.input(library);
        check(stored);
        // Entries are read through this shared object, so it must keep the same limits as the
        // result.
        check(work_locus);
        kept = stored;
        check(kept);
        locus shrunk;
        shrunk.shrink_copy(kept);
        check(shrunk);
        shrunk.output(out);
        (void)compare_loci(kept, shrunk);
        (void)shrunk.find_allele('1');
    }
    return 0;
}
