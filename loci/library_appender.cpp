/*
 * Adds entries to a locus library while keeping its closing END line last. take() has to run
 * before the first append(): it locks the file, collects the names of the entries already there
 * and finds the END line, if there is one, with the blank lines after it. append() turns the locus
 * into text in memory, then either adds it at the end or cuts the file at END and writes the entry
 * and the saved END text together. Without take(), end_at_ stays empty and an entry would land
 * behind an END line.
 */
#include "loci/library_appender.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
    return look_through() && find_end_line();
}

bool library_appender::look_through()
{
    {
        // Silent and going on: an entry that the library's own readers
        // would refuse must not fail this run.
        reporter_scope quiet({.exit = false, .print = false, .callback = reporter.callback()});
        locus entry(20, 20);
        library_.seek(0);
        for (;;) {
            // The count taken before the read stops the loop when a pass uses up no line;
            // otherwise a fault at one spot would be met forever.
            const int64_t lines = library_.lines_read();
            // Cleared so that faulty speaks of this entry alone and not of an earlier one.
            reporter.clear_last_code();
            const int16_t read = entry.input(library_);
            const bool faulty = reporter.last_code() != 0;
            // A faulty entry still holds its name; the readers stop at END.
            if (!entry.locus_name.empty() && (read != 0 || faulty))
                names_.insert(entry.locus_name);
            if (library_.read_failed() || (read == 0 && !faulty) || library_.lines_read() == lines)
                break;
        }
        reporter.clear_last_code();
    }
    if (library_.read_failed())
        return reporter.fail(report_code::file_error, "Could not read %s: %s\n", library_.name_text(),
                             std::strerror(library_.read_errno()));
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
    // A stream without a descriptor, such as one in memory, has to go through stdio, and the flush
    // shows whether the bytes were taken.
    if (fd < 0)
        return std::fwrite(text.data(), 1, text.size(), library_.stream()) == text.size() &&
               std::fflush(library_.stream()) == 0;
    // The size before the write is the length to cut back to if only a part goes out.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t written = 0;
    {
        signals_held held(signals_held::which::all);
        written = ::write(fd, text.data(), text.size());
    }
    if (written == static_cast<ssize_t>(text.size()))
        return true;
    // A part of an entry would merge with the next one appended.
    if (regular)
        static_cast<void>(::ftruncate(fd, st.st_size));
    return false;
}

bool library_appender::append(locus& entry)
{
    std::string text = entry_text(entry, library_.name_text());
    bool written = false;
    if (end_at_) {
        const int fd = ::fileno(library_.stream());
        // From this cut until the write the file has no END line. If the write fails,
        // write_at_end() cuts back to this length and a second write puts the END text back.
        if (::ftruncate(fd, static_cast<off_t>(*end_at_)) == 0) {
            written = write_at_end(text + end_text_);
            // With END at 496 and an entry of 120 bytes, END now starts at 616, where the next
            // append() cuts.
            if (written)
                *end_at_ += static_cast<int64_t>(text.size());
            else
                static_cast<void>(write_at_end(end_text_));
        }
    } else {
        written = write_at_end(text);
    }
    if (!written)
        return reporter.fail(report_code::file_error, "Could not write %s\n", library_.name_text());
    return true;
}
