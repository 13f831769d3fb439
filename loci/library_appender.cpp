#include "loci/library_appender.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "loci/locus.h"
#include "support/ascii.h"
#include "support/ending_signals.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_lock.h"
#include "support/reporter_scope.h"

namespace {

// The entry as the locus writes it.
std::string entry_text(locus& entry, const char* library_name)
{
    char* data = nullptr;
    std::size_t size = 0;
    // A memory stream brings data and size up to date only on a flush or close, so the handle's
    // scope has to end before they are read.
    std::FILE* memory = ::open_memstream(&data, &size);
    if (memory == nullptr)
        throw std::bad_alloc();
    {
        file_handle text;
        text.attach(memory, library_name);
        entry.output(text);
    }
    std::string written(data != nullptr ? data : "", size);
    std::free(data);
    return written;
}

} // namespace

bool library_appender::take()
{
    const int fd = ::fileno(library_.stream());
    // A file system without locks leaves the run unguarded, as before.
    static_cast<void>(lock_exclusively(fd, lock_wait::wait));
    // A device or a pipe holds no entries to look through.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    if (!look_through() || !find_end_line())
        return false;
    // A last line without its line feed would join the first new entry.
    char last = '\n';
    if (!end_at_ && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && last != '\r')
        line_end_ = "\n";
    return true;
}

namespace {

// The first message of the quiet look, for the note that names the entry.
std::string first_refusal;

void keep_first_refusal(const char* format, va_list args)
{
    if (!first_refusal.empty())
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    first_refusal = text;
    while (!first_refusal.empty() && (first_refusal.back() == '\n' || first_refusal.back() == '\r'))
        first_refusal.pop_back();
}

} // namespace

bool library_appender::look_through()
{
    const int32_t errors = reporter.error_count();
    const int16_t first_code = reporter.first_error_code();
    std::string faulty_name;
    int64_t faulty_line = 0;
    {
        // Going on, and kept from the run's errors: an entry that the
        // library's own readers refuse is the library's fault, not this
        // run's, and is only named in a note.
        first_refusal.clear();
        reporter_scope quiet({.exit = false, .print = true, .callback = keep_first_refusal});
        locus entry(20, 20);
        library_.seek(0);
        for (;;) {
            const int64_t lines = library_.lines_read();
            reporter.clear_last_code();
            const int16_t read = entry.input(library_);
            const bool faulty = reporter.last_code() != 0;
            if (faulty && faulty_line == 0 && !library_.read_failed()) {
                faulty_name = entry.locus_name;
                faulty_line = lines + 1;
            }
            // A faulty entry still holds its name; the readers stop at END.
            if (!entry.locus_name.empty() && (read != 0 || faulty))
                names_.insert(entry.locus_name);
            if (library_.read_failed() || (read == 0 && !faulty) || library_.lines_read() == lines)
                break;
        }
        reporter.clear_last_code();
    }
    reporter.restore_errors(errors, first_code);
    if (library_.read_failed())
        return reporter.fail(report_code::file_error, "Could not read %s: %s\n", library_.name_text(),
                             std::strerror(library_.read_errno()));
    if (faulty_line != 0)
        reporter.note(report_code::bad_locus_entry,
                      "%s:%lld: note: the library's readers refuse the entry %s (%s); the new entries are "
                      "appended all the same. Mend or remove that entry\n",
                      library_.name_text(), static_cast<long long>(faulty_line), faulty_name.c_str(),
                      first_refusal.c_str());
    return true;
}

bool library_appender::find_end_line()
{
    library_.seek(0);
    std::string line;
    for (;;) {
        // Taken before the line is read, so it is the offset of the line's first byte, where
        // append() later cuts.
        const int64_t at = ftello(library_.stream());
        if (!library_.read_line(line))
            return !library_.read_failed();
        if (first_word_of(line) == "END") {
            end_at_ = at;
            break;
        }
    }
    const int64_t end_line = library_.lines_read();
    while (library_.read_line(line)) {
        if (!first_word_of(line).empty())
            return reporter
                .fail(report_code::bad_input,
                      "%s:%lld: this END line ends the library, and the text after it is never read, "
                      "nor would entries appended after it be. Remove the END line or the text after it\n",
                      library_.name_text(), static_cast<long long>(end_line));
    }
    if (library_.read_failed())
        return false;
    // The END line and what follows it, byte for byte, to be written again
    // after every new entry. A byte-order mark before it stays first.
    const int fd = ::fileno(library_.stream());
    char mark[3];
    // When END is the first line, its offset is 0 although the mark fills bytes 0 to 2. Moving to
    // 3 puts new entries behind the mark.
    if (*end_at_ == 0 && ::pread(fd, mark, sizeof mark, 0) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0)
        end_at_ = 3;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return reporter.fail(report_code::file_error, "Could not read %s: %s\n", library_.name_text(),
                             std::strerror(errno));
    // With END at offset 496 of a 500-byte file, the last 4 bytes are saved.
    end_text_.resize(static_cast<std::size_t>(st.st_size - *end_at_));
    if (::pread(fd, end_text_.data(), end_text_.size(), static_cast<off_t>(*end_at_)) !=
        static_cast<ssize_t>(end_text_.size()))
        return reporter.fail(report_code::file_error, "Could not read %s: %s\n", library_.name_text(),
                             std::strerror(errno != 0 ? errno : EIO));
    return true;
}

bool library_appender::write_at_end(const std::string& text)
{
    const int fd = ::fileno(library_.stream());
    errno = 0;
    if (fd < 0) {
        const bool done = std::fwrite(text.data(), 1, text.size(), library_.stream()) == text.size() &&
                          std::fflush(library_.stream()) == 0;
        write_errno_ = done ? 0 : (errno != 0 ? errno : EIO);
        return done;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t written = 0;
    {
        signals_held held(signals_held::which::all);
        written = ::write(fd, text.data(), text.size());
        // A short write tells no reason; writing the rest gives it, or
        // completes the entry.
        if (written >= 0 && written < static_cast<ssize_t>(text.size())) {
            const std::size_t left = text.size() - static_cast<std::size_t>(written);
            const ssize_t rest = ::write(fd, text.data() + written, left);
            if (rest == static_cast<ssize_t>(left))
                written = static_cast<ssize_t>(text.size());
            else if (rest >= 0)
                errno = EIO;
        }
    }
    if (written == static_cast<ssize_t>(text.size()))
        return true;
    write_errno_ = errno != 0 ? errno : EIO;
    // A part of an entry would merge with the next one appended.
    if (regular)
        static_cast<void>(::ftruncate(fd, st.st_size));
    return false;
}

bool library_appender::append(locus& entry)
{
    std::string text = entry_text(entry, library_.name_text());
    bool written = false;
    write_errno_ = 0;
    if (end_at_) {
        const int fd = ::fileno(library_.stream());
        if (::ftruncate(fd, static_cast<off_t>(*end_at_)) != 0) {
            write_errno_ = errno;
        } else {
            written = write_at_end(text + end_text_);
            if (written) {
                *end_at_ += static_cast<int64_t>(text.size());
            } else {
                const int error = write_errno_;
                static_cast<void>(write_at_end(end_text_));
                write_errno_ = error;
            }
        }
    } else {
        written = write_at_end(line_end_ + text);
        if (written)
            line_end_.clear();
    }
    if (!written)
        return reporter.fail(report_code::file_error, "Could not write %s: %s\n", library_.name_text(),
                             system_reason(write_errno_));
    return true;
}
