// locimport infile outfile [start_num]: appends the loci of a LINKAGE
// parameter file to a locus library.

#include <csignal>
#include <new>

#include "loci/locus_import.h"
#include "support/error_reporter.h"
#include "support/numbers.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        reporter.report(report_code::usage, "LOCIMPORT infile outfile [start_num]");
        return 0;
    }
    // Past a file-size limit a write then fails and is reported, instead of
    // ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int32_t start_num = argc > 3 ? decimal_value(argv[3]) : 1;
    try {
        return convert_loci(argv[1], argv[2], start_num);
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, nullptr);
    }
    return 8;
}
