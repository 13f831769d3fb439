#pragma once
// An open C stream together with the name it was opened under.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class file_handle {
public:
    file_handle() = default;
    virtual ~file_handle();
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;

    // Opens `file_name` with a C stream mode; reports "Could not open file"
    // (code 2) on failure and leaves the handle empty. 1 when open.
    int16_t open(const std::string& file_name, const char* mode);
    // Takes over an already open stream, such as standard output.
    void attach(std::FILE* stream, const std::string& file_name);
    // Frees the name and closes the stream, never a standard one.
    void close();

    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Reads one whole line, of any length. The line feed is kept when there
    // is one; a carriage return right before it is dropped. False at the
    // end of the stream.
    bool read_line(std::string& line);
    // The lines read_line() gave since the handle was opened: the number of
    // the last one, for messages, as long as nothing else moved the stream.
    int64_t lines_read() const { return lines_read_; }

    std::FILE* stream() const { return stream_; }
    bool is_open() const { return stream_ != nullptr; }
    const std::optional<std::string>& file_name() const { return name_; }
    // The name for messages: empty when the handle holds none.
    const char* name_text() const { return name_ ? name_->c_str() : ""; }

private:
    std::FILE* stream_ = nullptr;
    std::optional<std::string> name_;
    int64_t lines_read_ = 0;
};
