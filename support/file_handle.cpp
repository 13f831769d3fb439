#include "support/file_handle.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <new>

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
}

void file_handle::close()
{
    name_.reset();
    lines_read_ = 0;
    if (stream_ != nullptr && stream_ != stdin && stream_ != stdout && stream_ != stderr)
        std::fclose(stream_);
    stream_ = nullptr;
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

bool file_handle::read_line(std::string& line)
{
    line.clear();
    if (stream_ == nullptr)
        return false;
    // One getdelim call per line instead of one call per character; the
    // buffer is reused from line to line.
    struct buffer {
        char* data = nullptr;
        std::size_t size = 0;
        ~buffer() { std::free(data); }
    };
    static thread_local buffer b;
    errno = 0;
    ssize_t n = ::getdelim(&b.data, &b.size, '\n', stream_);
    if (n < 0 && errno == ENOMEM)
        throw std::bad_alloc();
    if (n <= 0)
        return false;
    std::size_t length = static_cast<std::size_t>(n);
    if (length >= 2 && b.data[length - 1] == '\n' && b.data[length - 2] == '\r') {
        b.data[length - 2] = '\n';
        --length;
    }
    line.assign(b.data, length);
    ++lines_read_;
    return true;
}
