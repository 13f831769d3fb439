#include <new>

#include "linkprep/run.h"
#include "support/error_reporter.h"
#include "textui/ncurses_toolkit.h"

int main(int argc, char** argv)
{
    // Memory can run out in places that have no report of their own; the
    // staging folder is removed as the run unwinds.
    try {
        return linkprep_main(argc, argv, open_ncurses_toolkit);
    } catch (const std::bad_alloc&) {
        // The run's reporter set-up is gone with the unwinding, so this
        // report ends the program with its code.
        reporter.report(report_code::out_of_memory, nullptr);
        return 8;
    }
}
