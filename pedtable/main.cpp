#include <csignal>
#include <new>

#include "pedtable/pedtable_main.h"
#include "support/error_reporter.h"

int main(int argc, char** argv)
{
    // Past a file-size limit a write fails, and the run reports it and
    // removes its unfinished table, rather than being killed mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    // Memory can run out in places that have no report of their own.
    try {
        return pedtable_main(argc, argv);
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, nullptr);
        return 8;
    }
}
