#include "support/file_handle.h"

#include <cstdarg>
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
        reporter.report(8, nullptr);
        return 0;
    }
    stream_ = std::fopen(name_->c_str(), mode);
    if (stream_ == nullptr) {
        reporter.report(2, "Could not open file %s\n", name_->c_str());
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
    int c;
    while ((c = getc_unlocked(stream_)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    if (line.empty())
        return false;
    std::size_t n = line.size();
    if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r')
        line.erase(n - 2, 1);
    return true;
}
