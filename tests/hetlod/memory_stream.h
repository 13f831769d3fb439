#pragma once
// C streams over memory for the tests: answers to read, and text written.

#include <cstdio>
#include <cstdlib>
#include <string>

// Reads from a copy of `text`.
class input_text {
public:
    explicit input_text(std::string text) : text_(std::move(text))
    {
        // fmemopen refuses a size of 0 on some C libraries; /dev/null is empty.
        stream_ = text_.empty() ? std::fopen("/dev/null", "r") : fmemopen(text_.data(), text_.size(), "r");
    }
    ~input_text() { std::fclose(stream_); }
    input_text(const input_text&) = delete;
    input_text& operator=(const input_text&) = delete;
    std::FILE* stream() const { return stream_; }

private:
    std::string text_;
    std::FILE* stream_;
};

// Collects what is written to it.
class output_text {
public:
    output_text() : stream_(open_memstream(&buffer_, &size_)) {}
    ~output_text()
    {
        std::fclose(stream_);
        std::free(buffer_);
    }
    output_text(const output_text&) = delete;
    output_text& operator=(const output_text&) = delete;
    std::FILE* stream() const { return stream_; }
    std::string text()
    {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};
