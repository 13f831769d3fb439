#include "loci/locus_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "loci/library_appender.h"
#include "loci/linkage_locus_reader.h"
#include "loci/locus.h"
#include "loci/text_cursor.h"
#include "support/error_reporter.h"
#include "support/fifo_open.h"
#include "support/file_handle.h"

namespace {

// Line 1 holds the number of loci, the risk locus and the sex-linked flag.
bool read_header(file_handle& in, int32_t& loci, bool& sex_linked)
{
    std::string line;
    if (!in.read_line(line))
        return false;
    text_cursor cursor(line);
    int32_t risk_locus = 0, flag = 0;
    if (!cursor.read_int(loci) || !cursor.read_int(risk_locus) || !cursor.read_int(flag))
        return false;
    sex_linked = flag != 0;
    // The mutation line and the order of loci only have to be there.
    return in.read_line(line) && in.read_line(line);
}

// "L%03d" of the number, or none when that does not fit four characters.
std::optional<std::string> generated_name(int64_t number)
{
    if (number > 999 || number < -99)
        return std::nullopt;
    char name[8];
    std::snprintf(name, sizeof name, "L%03d", static_cast<int>(number));
    return std::string(name);
}

// The first start number above `start_num` whose `count` names the
// library does not hold; none when no such number fits the names.
std::optional<int32_t> free_start(const std::set<std::string>& held, int32_t start_num, int32_t count)
{
    for (int64_t s = std::max<int64_t>(static_cast<int64_t>(start_num) + 1, -99); s + count - 1 <= 999; ++s) {
        bool unused = true;
        for (int64_t n = s; n < s + count && unused; ++n)
            unused = held.count(*generated_name(n)) == 0;
        if (unused)
            return static_cast<int32_t>(s);
    }
    return std::nullopt;
}

// Two entries of one name cannot be told apart by the library's readers;
// the entry is written all the same, so this is a note.
void warn_held_name(const file_handle& out, const std::string& name, const std::set<std::string>& held,
                    int32_t start_num, int32_t count)
{
    if (std::optional<int32_t> start = free_start(held, start_num, count))
        reporter.note(report_code::conflicting_data,
                      "%s: warning: the library already holds a locus named %s; start number %d gives "
                      "names that it does not hold\n",
                      out.name_text(), name.c_str(), static_cast<int>(*start));
    else
        reporter.note(report_code::conflicting_data,
                      "%s: warning: the library already holds a locus named %s, and no start number "
                      "up to 999 gives names that it does not hold\n",
                      out.name_text(), name.c_str());
}

// The blocks of `in` into the library, each entry as soon as it is read.
int16_t convert_into(file_handle& in, library_appender& library, const file_handle& out, int32_t start_num)
{
    int32_t loci = 0;
    bool sex_linked = false;
    if (!read_header(in, loci, sex_linked)) {
        // A read error has been reported as such.
        if (!in.read_failed())
            reporter.report(report_code::file_error, "Problem reading %s", in.name_text());
        return 0;
    }
    // Nothing would be converted, and success would hide a broken file.
    if (loci < 0) {
        reporter.report(report_code::bad_input, "%s: line 1 gives a negative number of loci, %d\n", in.name_text(),
                        static_cast<int>(loci));
        return 0;
    }
    bool warned = false;
    for (int32_t q = 0; q < loci; ++q) {
        locus l(20, 20);
        if (l.allele_capacity() < 20 || l.class_capacity() < 20)
            return 0;
        int64_t number = static_cast<int64_t>(start_num) + q;
        std::optional<std::string> name = generated_name(number);
        // Loci are known by their place in the file, and here by the name
        // that they are to get.
        std::string label = std::to_string(q + 1) + (name ? " (" + *name + ")" : "");
        linkage_block got = read_linkage_block(in, sex_linked, l, label);
        if (got == linkage_block::none_left) {
            reporter.report(report_code::input_ended, "Only converted %d loci", static_cast<int>(q));
            return 0;
        }
        if (got == linkage_block::failed)
            return 0;
        if (!name) {
            reporter.report(report_code::unsupported_locus,
                            "Locus number %lld does not fit a 4-character locus name\n",
                            static_cast<long long>(number));
            return 0;
        }
        l.locus_name = *name;
        if (!library.append(l))
            return 0;
        if (!warned && library.names().count(*name) != 0) {
            warn_held_name(out, *name, library.names(), start_num, loci);
            warned = true;
        }
    }
    return 1;
}

// True, after the refusal, when `library` names the file that `in` reads,
// by any name: appending would change the file being read.
bool is_the_input(const file_handle& in, const std::string& library)
{
    struct stat named {
    }, opened{};
    if (::stat(library.c_str(), &named) != 0 || ::fstat(::fileno(in.stream()), &opened) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return false;
    reporter.report(report_code::file_error,
                    "%s: the library is the parameter file %s itself; name another library file\n",
                    library.c_str(), in.name_text());
    return true;
}

// Opens the library to append to. A FIFO is opened for writing alone, and
// only when a process reads it: opened for reading too, it would take the
// entries into its own buffer and lose them at the end with success.
bool open_library(file_handle& out, const std::string& outfile)
{
    struct stat st {};
    if (::stat(outfile.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return out.open(outfile, "a+") != 0;
    std::FILE* stream = open_fifo_for_appending(outfile.c_str());
    if (stream == nullptr)
        return reporter.fail(report_code::file_error, "Could not open file %s: %s\n", outfile.c_str(),
                             errno == ENXIO ? "no process reads this FIFO; start its reader first"
                                            : std::strerror(errno));
    out.attach(stream, outfile);
    return true;
}

} // namespace

int16_t convert_loci(file_handle& in, file_handle& out, int32_t start_num)
{
    library_appender library(out);
    return convert_into(in, library, out, start_num);
}

int convert_loci(const std::string& infile, const std::string& outfile, int32_t start_num)
{
    file_handle in;
    if (!in.open(infile, "r") || is_the_input(in, outfile))
        return reporter.first_error_code();
    // Read as well, to be looked through before anything is appended.
    file_handle out;
    if (!open_library(out, outfile))
        return reporter.first_error_code();
    try {
        library_appender library(out);
        if (library.take() && convert_into(in, library, out, start_num) != 0) {
            errno = 0;
            if (!out.close_checked())
                reporter.report(report_code::file_error, "Could not write %s: %s\n", outfile.c_str(),
                                system_reason(errno));
        }
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, nullptr);
    }
    // The note of a held name is no failure.
    return reporter.first_error_code();
}
