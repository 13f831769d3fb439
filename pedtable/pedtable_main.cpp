#include "pedtable/pedtable_main.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "pedtable/conversion_switches.h"
#include "pedtable/convert.h"
#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_names.h"
#include "support/reporter_scope.h"

namespace {

const char help_text[] =
    "Usage: pedtable INPUT OUTPUT [/SWITCHES...]\n"
    "Converts a LINKAGE pedigree file into a dBASE table, one record per person.\n"
    "\n"
    "  INPUT    a pedigree file; its extension gives the layout:\n"
    "           .ped (pre-pointer layout) or .ppd (pointer layout)\n"
    "  OUTPUT   the table; its name is cut at the first full stop and gets .DBF\n"
    "\n"
    "Switches (upper or lower case; several may share one argument, \"/P0 /B3\"):\n"
    "  /P0      read the input as PED, whatever its extension\n"
    "  /P       read the input as PPD, whatever its extension (also /P1)\n"
    "  /Bn      locus n (1-100) holds binary-coded phenotypes; they are\n"
    "           written as allele pairs (0101 gives 24)\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Absolute paths begin with "/" as switches do. The input is a path when it
// names a file that exists; the output when the folder before its last "/"
// exists and is not the root. No switch of the command line passes either
// test: /P1 and /B3 name no such files or folders.
bool is_input_path(const char* argument)
{
    struct stat st {};
    return ::stat(argument, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_output_path(std::string_view argument)
{
    std::size_t slash = argument.rfind('/');
    if (slash == 0 || slash == std::string_view::npos)
        return false;
    struct stat st {};
    std::string folder(argument.substr(0, slash));
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool missing_or_switch(int argc, const char* const* argv, int i)
{
    if (i >= argc)
        return true;
    if (argv[i][0] != '/')
        return false;
    return i == 1 ? !is_input_path(argv[i]) : !is_output_path(argv[i]);
}

} // namespace

int pedtable_main(int argc, const char* const* argv, table_creation_kind creation)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::fputs("pedtable " PEDTABLE_VERSION "\n", stdout);
        return 0;
    }
    for (int i = 3; i < argc; ++i) {
        if (argv[i][0] != '/') {
            reporter.report(report_code::bad_switch, "\nBad switch: %s\n", argv[i]);
            return 1;
        }
        if (parse_switches(argv[i]) == 0)
            return 1;
    }
    if (missing_or_switch(argc, argv, 1)) {
        report_error(report_code::no_input_file, "No input file");
        return 3;
    }
    int16_t layout = switches.input_layout;
    if (layout == layout_unknown) {
        std::string_view extension = extension_from_first_stop(argv[1]);
        if (equal_ignoring_case(extension, ".ppd"))
            layout = layout_ppd;
        else if (equal_ignoring_case(extension, ".ped"))
            layout = layout_ped;
        else {
            report_error(report_code::bad_input, "Unspecified type of input file (PED or PPD)");
            return 2;
        }
    }
    if (missing_or_switch(argc, argv, 2)) {
        report_error(report_code::no_output_file, "No output file");
        return 4;
    }
    // "" or ".x" would make the hidden table ".DBF".
    const std::string table = cut_at_first_stop(argv[2]);
    if (last_component_start(table) == table.size()) {
        reporter.report(report_code::no_output_file,
                        "No output file: \"%s\" has no name before its first full stop; name the table, "
                        "as in fam.DBF\n",
                        argv[2]);
        return 4;
    }
    // A failed conversion first takes back what it wrote, then ends with
    // the code that the reporter would have ended the program with.
    reporter_scope held(reporter_scope::holding_exit());
    if (convert(argv[1], argv[2], layout, switches.binary_code, creation) != 0)
        return 0;
    held.end_as_before();
    return 1;
}
