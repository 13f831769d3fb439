// A file of fixed-column records of many families: the first reading that
// finds each family's records, then each family read again by itself,
// linked, checked for persons among their own ancestors and given back
// for the next. Nothing may crash, hang, leak or touch freed memory,
// whatever the file holds.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <string_view>

#include "pedigree/ancestry_check.h"
#include "pedigree/family_records.h"
#include "support/error_reporter.h"

namespace {

// The first reading and the record's own must agree on every line.
void check_keys(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end);
        tarvik_person p;
        if (p.read(line) == 0)
            continue;
        const tarvik_key key = tarvik_person::key_of(line);
        bool same = key.family_word == p.family_word() && key.individual == p.individual;
        for (std::size_t i = 0; i < tarvik_person::max_markers; ++i)
            same = same && key.marker_names[i] == p.markers[i].marker_name;
        if (!same)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reporter.exit_off();
    reporter.print_off();
    reporter.clear_last_code();
    check_keys(std::string_view(reinterpret_cast<const char*>(data), size));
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
                // The next families are read into these records again.
                records.give_back(std::move(persons));
            }
        }
    }
    close(fd);
    return 0;
}
