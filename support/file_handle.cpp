/*
 * Wraps a C stream for formatted output and for reading lines, and remembers its name for
 * messages. open() and attach() first drop the stream held before, then reset the reading state;
 * seek() sets the position and the line count together. read_line() uses that state to drop a
 * byte-order mark, count lines and refuse to go on after a read error. Standard streams are never
 * closed, only let go.
 */
#include "support/file_handle.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "support/error_reporter.h"

file_handle::~file_handle()
{
    close();
}

int16_t file_handle::open(const std::string& file_name, const char* mode)
{
    close();
    try {
        name_ = file_name;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, nullptr);
        return 0;
    }
    stream_ = std::fopen(name_->c_str(), mode);
    reset_reading(true);
    if (stream_ == nullptr) {
        reporter.report(report_code::file_error, "Could not open file %s\n", name_->c_str());
        name_.reset();
        return 0;
    }
    return 1;
}

void file_handle::attach(std::FILE* stream, const std::string& file_name)
{
    close();
    stream_ = stream;
    name_ = file_name;
    reset_reading(true);
}

void file_handle::close()
{
    name_.reset();
    lines_read_ = 0;
    if (stream_ != nullptr && stream_ != stdin && stream_ != stdout && stream_ != stderr)
        std::fclose(stream_);
    stream_ = nullptr;
}

// A full disk may show only when buffered data is flushed, so the result of the flush or fclose()
// matters. Standard output and standard error stay open and are flushed instead, and the error
// flag tells of earlier failed writes.
bool file_handle::close_checked()
{
    bool written = true;
    if (stream_ != nullptr && (stream_ == stdout || stream_ == stderr))
        written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    else if (stream_ != nullptr && stream_ != stdin)
        written = std::fclose(stream_) == 0;
    // Cleared first so that close() does not close the stream a second time.
    stream_ = nullptr;
    close();
    return written;
}

int file_handle::print(const char* format, ...)
{
    if (stream_ == nullptr)
        return 0;
    va_list args;
    va_start(args, format);
    int written = std::vfprintf(stream_, format, args);
    va_end(args);
    return written;
}

void file_handle::reset_reading(bool at_start)
{
    at_start_ = at_start;
    read_errno_ = 0;
    lines_read_ = 0;
}

bool file_handle::seek(int64_t position, int64_t lines_before)
{
    if (stream_ == nullptr || fseeko(stream_, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    at_start_ = position == 0;
    lines_read_ = lines_before;
    return true;
}

namespace {

// Holds the stream's lock for a run of unlocked character reads.
class stream_lock {
public:
    explicit stream_lock(std::FILE* stream) : stream_(stream) { ::flockfile(stream_); }
    ~stream_lock() { ::funlockfile(stream_); }
    stream_lock(const stream_lock&) = delete;
    stream_lock& operator=(const stream_lock&) = delete;

private:
    std::FILE* stream_;
};

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

} // namespace

bool file_handle::read_line(std::string& line)
{
    line.clear();
    // Only open() and attach() clear a read error; seek() leaves it set.
    if (stream_ == nullptr || read_errno_ != 0)
        return false;
    bool ended = false;
    bool failed = false;
    int error_number = 0;
    {
        stream_lock lock(stream_);
        // A stale value must not be reported as the cause. EIO stands in when the failed read sets
        // none.
        errno = 0;
        // Characters go into the line a run at a time.
        char run[256];
        std::size_t in_run = 0;
        int c;
        while ((c = getc_unlocked(stream_)) != EOF) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (c == '\r') {
                // A carriage return ends the line, and so does the pair.
                int next = getc_unlocked(stream_);
                // The character after a lone carriage return belongs to the next line: "a\rb"
                // reads as "a\n", then "b".
                if (next != '\n' && next != EOF)
                    std::ungetc(next, stream_);
                ended = true;
                break;
            }
            run[in_run++] = static_cast<char>(c);
            if (in_run == sizeof run) {
                line.append(run, in_run);
                in_run = 0;
            }
        }
        line.append(run, in_run);
        if (std::ferror(stream_)) {
            failed = true;
            error_number = errno != 0 ? errno : EIO;
        }
    }
    // Reported only after the stream's lock is released; a partly read line is discarded.
    if (failed) {
        line.clear();
        read_errno_ = error_number;
        reporter.report(report_code::file_error, "Could not read %s: %s\n", name_text(),
                        std::strerror(error_number));
        return false;
    }
    // The first line clears the flag whether or not it starts with a mark.
    if (std::exchange(at_start_, false) && line.starts_with(byte_order_mark))
        line.erase(0, byte_order_mark.size());
    // Text without a final line end still counts as a line: "a\nb" gives "a\n" and then "b".
    if (!ended && line.empty())
        return false;
    if (ended)
        line.push_back('\n');
    ++lines_read_;
    return true;
}
