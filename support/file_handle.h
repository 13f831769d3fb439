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
    // Closes as close() does; false when what was written could not all be
    // written out, or the closing failed.
    bool close_checked();

    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Reads one whole line, of any length. A line ends at a line feed, at a
    // carriage return and line feed, or at a carriage return alone; the
    // line feed is kept, so any of them reads as "\n". A UTF-8 byte-order
    // mark at the start of the file is dropped. False at the end of the
    // stream, and on a read error, which is reported here ("Could not read
    // %s: %s", code 2) and makes read_failed() true.
    bool read_line(std::string& line);
    bool read_failed() const { return read_errno_ != 0; }
    // The system's error number of the failed read; 0 when none failed.
    int read_errno() const { return read_errno_; }
    // Lines that read_line gave since the file was opened or last seeked.
    int64_t lines_read() const { return lines_read_; }
    // Moves to byte `position`, where line `lines_before` + 1 starts; a
    // byte-order mark is dropped again at the start. False when the stream
    // cannot be positioned there.
    bool seek(int64_t position, int64_t lines_before = 0);

    std::FILE* stream() const { return stream_; }
    bool is_open() const { return stream_ != nullptr; }
    const std::optional<std::string>& file_name() const { return name_; }
    // The name for messages: empty when the handle holds none.
    const char* name_text() const { return name_ ? name_->c_str() : ""; }

private:
    void reset_reading(bool at_start);

    std::FILE* stream_ = nullptr;
    std::optional<std::string> name_;
    bool at_start_ = false;
    int read_errno_ = 0;
    int64_t lines_read_ = 0;
};
