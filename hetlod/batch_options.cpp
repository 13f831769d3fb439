/*
 * Turns the process arguments into one command: the dialogue when there are none, help, version, a
 * filled set of batch options, or an error with its message. parse_command walks the options with
 * getopt_long, checks values as they come and returns at the first one that does not fit. The
 * helpers turn text into numbers and report failure through their result, so the wording of a
 * message stays with its option. What getopt_long leaves over becomes the list of lod tables,
 * which must not be empty.
 */
#include "hetlod/batch_options.h"

#include <getopt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hetlod/plot/lod_plot.h"

namespace {

// The codes start above the character values, so none can be mistaken for the ':' or '?' that
// getopt_long returns for an option it cannot accept.
enum option_code : int {
    report_option = 256,
    tsv_option,
    support_option,
    alpha_step_option,
    plot_option,
    plot_size_option,
    tables_option,
    scan_plot_option,
    help_option,
    version_option,
    families_option,
};

// Entries stand in the order of option_code, because parse_command finds an option's name at index
// code - report_option: plot_option is 260, which gives entry 4, "plot".
const option long_options[] = {
    {"report", required_argument, nullptr, report_option},
    {"tsv", required_argument, nullptr, tsv_option},
    {"support", required_argument, nullptr, support_option},
    {"alpha-step", required_argument, nullptr, alpha_step_option},
    {"plot", required_argument, nullptr, plot_option},
    {"plot-size", required_argument, nullptr, plot_size_option},
    {"tables", no_argument, nullptr, tables_option},
    {"scan-plot", required_argument, nullptr, scan_plot_option},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {"families", required_argument, nullptr, families_option},
    {nullptr, 0, nullptr, 0},
};

const char try_help[] = "Try 'hetlod --help' for more information.\n";

command failed(const std::string& what)
{
    command c;
    c.what = command::kind::error;
    c.message = "hetlod: " + what + "\n" + try_help;
    return c;
}

std::optional<double> real_of(const char* text)
{
    char* stop = nullptr;
    const double value = std::strtod(text, &stop);
    // Refuses text without a number, text after the number ("3x" stops at the x), and infinity or
    // NaN, which includes a value too large for a double.
    if (stop == text || *stop != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "WIDTHxHEIGHT", each from 16 to 10000.
bool size_of(const char* text, int& width, int& height)
{
    char* stop = nullptr;
    const long w = std::strtol(text, &stop, 10);
    if (stop == text || *stop != 'x')
        return false;
    const char* rest = stop + 1;
    const long h = std::strtol(rest, &stop, 10);
    // On overflow strtol gives the extreme value of a long, which the range test also catches, so
    // the narrowing to int below cannot change a value.
    if (stop == rest || *stop != '\0' || w < 16 || h < 16 || w > 10000 || h > 10000)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

command parse_command(int argc, char** argv)
{
    command c;
    if (argc <= 1)
        return c;
    c.what = command::kind::batch;
    batch_options& o = c.options;
    // getopt_long keeps its state in globals: opterr 0 silences its own messages, and optind 1
    // starts the scan at the first argument.
    opterr = 0;
    optind = 1;
    int code;
    // There are no short options; the leading colon makes a missing value come back as ':' instead
    // of '?', so it gets its own message.
    while ((code = getopt_long(argc, argv, ":", long_options, nullptr)) != -1) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
        case report_option:
        case tsv_option:
        case plot_option:
            if (value.empty())
                return failed(std::string("--") + long_options[code - report_option].name + " needs a file name");
            (code == report_option ? o.report : code == tsv_option ? o.tsv : o.plot) = value;
            if (code == plot_option && !plot_format_of(value))
                return failed("the plot file " + value + " must end in .svg, .png or .pdf");
            break;
        case scan_plot_option:
            if (value.empty())
                return failed("--scan-plot needs a file name");
            if (!plot_format_of(value))
                return failed("the scan plot file " + value + " must end in .svg, .png or .pdf");
            o.scan_plot = value;
            break;
        case support_option: {
            const std::optional<double> d = real_of(optarg);
            if (!d || !(*d > 0))
                return failed("--support needs a ln L difference above 0, such as 3; found \"" + value + "\"");
            o.support = d;
            break;
        }
        case alpha_step_option: {
            const std::optional<double> s = real_of(optarg);
            if (!s || !(*s >= 0.0001 && *s < 1))
                return failed(
                    "--alpha-step needs a step of at least 0.0001 and below 1, "
                    "such as 0.01; found \"" +
                    value + "\"");
            o.alpha_step = *s;
            break;
        }
        case plot_size_option:
            if (!size_of(optarg, o.plot_width, o.plot_height))
                return failed(
                    "--plot-size needs WIDTHxHEIGHT, each from 16 to 10000, such as "
                    "1200x600; found \"" +
                    value + "\"");
            break;
        case tables_option:
            o.lod_tables = true;
            break;
        case families_option:
            if (value.empty())
                return failed("--families needs a file name");
            o.families = value;
            break;
        // Returns at once: arguments after --help are not looked at, while a bad option before it
        // has already ended in an error.
        case help_option:
            c.what = command::kind::help;
            return c;
        case version_option:
            c.what = command::kind::version;
            return c;
        case ':':
            return failed(std::string("option '") + argv[optind - 1] + "' needs a value");
        default:
            return failed(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    for (int i = optind; i < argc; ++i)
        o.tables.emplace_back(argv[i]);
    if (o.tables.empty())
        return failed("no lod table given; name one or more files of lod scores");
    return c;
}
