/*
 * Refuses names that a shell or batch processor would interpret, and puts a finished script on
 * disk in one write. check_script_inputs comes first: it settles the counts, so that the names can
 * be indexed, then hands the texts to check_text, which stops at the first refused character.
 * append_format builds the script in memory, and write_script_file takes it whole.
 */
#include "loci/script_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"

// The first vsnprintf only measures and uses up args, so the second pass needs the copy. The text
// grows by one extra byte for the terminator, which is then cut off: adding "42" to "ab" goes from
// 2 to 5 characters and back to 4.
void append_format(std::string& text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::size_t old_size = text.size();
        text.resize(old_size + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data() + old_size, static_cast<std::size_t>(length) + 1, format, again);
        text.resize(old_size + static_cast<std::size_t>(length));
    }
    va_end(again);
}

namespace {

bool allowed(char c, script_shell shell)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '.':
    case '_':
    case '-':
    case '+':
    case '/':
        return true;
    case '\\':
    case ':':
        return shell == script_shell::batch;
    default:
        return false;
    }
}

bool check_text(const script_inputs& in, script_shell shell, const char* what, std::string_view text)
{
    for (char c : text) {
        if (allowed(c, shell))
            continue;
        char shown[16];
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            std::snprintf(shown, sizeof shown, "a blank");
        else if (byte > ' ' && byte < 127)
            std::snprintf(shown, sizeof shown, "'%c'", c);
        else
            std::snprintf(shown, sizeof shown, "byte 0x%02X", byte);
        bool dos = shell == script_shell::batch;
        reporter.report(report_code::bad_request,
                        "Cannot write %s: the %s \"%s\" holds %s, which the %s would interpret; "
                        "only letters, digits and %s may appear\n",
                        in.script_name.c_str(), what, std::string(text).c_str(), shown,
                        dos ? "batch processor" : "shell", dos ? ". _ - + / \\ :" : ". _ - + /");
        return false;
    }
    return true;
}

} // namespace

bool check_script_inputs(const script_inputs& in, script_shell shell, bool writes_program_dir)
{
    // A negative n counts as 0 only to keep the conversion in range; the next test still refuses
    // it. Five loci need 5 names and 3 fractions; below 2 the unsigned n - 2 would wrap.
    std::size_t n = in.n < 0 ? 0 : static_cast<std::size_t>(in.n);
    std::size_t fractions = n < 2 ? 0 : n - 2;
    if (in.n < 0 || in.names.size() < n || in.thetas.size() < fractions) {
        reporter.report(report_code::bad_request,
                        "Cannot write %s: %d loci need %zu names and %zu recombination fractions, "
                        "%zu and %zu were given\n",
                        in.script_name.c_str(), in.n, n, fractions, in.names.size(), in.thetas.size());
        return false;
    }
    std::string_view name = in.script_name;
    // The search for a dot starts at the last component, so one in a directory name does not cut
    // the path; without a dot the whole name is checked.
    std::string_view base = name.substr(0, name.find('.', last_component_start(name)));
    if (!check_text(in, shell, "base name", base))
        return false;
    for (std::size_t j = 0; j < n; ++j)
        if (!check_text(in, shell, "locus name", in.names[j]))
            return false;
    return !writes_program_dir || check_text(in, shell, "program directory", in.program_dir);
}

std::string with_separator(std::string_view dir, char separator)
{
    std::string result(dir);
    if (!result.empty() && result.back() != separator)
        result += separator;
    return result;
}

int16_t write_script_file(std::string& script_name, std::string_view file_path, const std::string& base,
                          const std::string& text)
{
    file_handle script;
    if (!script.open(file_path.empty() ? script_name : std::string(file_path), "wb"))
        return 0;
    // The caller keeps the base name of the data files; it is a prefix of
    // the name, so cutting needs no memory.
    script_name.resize(base.size());
    std::FILE* out = script.stream();
    // Cleared so that the reason reported cannot be left over from an earlier call.
    errno = 0;
    // The flush brings out a write error, such as a full disk, while it can still be reported.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        reporter.report(report_code::file_error, "Could not write file %s: %s\n", script.name_text(),
                        system_reason(errno));
        return 0;
    }
    return 1;
}
