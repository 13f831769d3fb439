// A file of fixed-column records of many families: the first reading that
// finds each family's records, then each family read again by itself,
// linked and checked for persons among their own ancestors. Nothing may
// crash, hang, leak or touch freed memory, whatever the file holds.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "pedigree/ancestry_check.h"
#include "pedigree/family_records.h"
#include "support/error_reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reporter.exit_off();
    reporter.print_off();
    reporter.clear_last_code();
    // A file in memory that reads like a regular one, positions and all.
    const int fd = memfd_create("records", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    {
        family_records records;
        if (records.open("/proc/self/fd/" + std::to_string(fd))) {
            records.family_key_text();
            for (std::size_t i = 0; i < records.family_count() && i < 64; ++i) {
                reporter.clear_last_code();
                std::unique_ptr<tarvik_pedigree> persons = records.load(i);
                if (!persons || persons->count() > 2000)
                    continue;
                reporter.clear_last_code();
                persons->do_pointers();
                if (persons->linked())
                    check_ancestry(*persons);
            }
        }
    }
    close(fd);
    return 0;
}
