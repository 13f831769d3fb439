#include "hetlod/answer_reader.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Blanks as " %d" skips them, in the C locale.
bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A word as a message shows it: printable, and short enough for one line.
std::string shown(const std::string& word)
{
    constexpr std::size_t longest = 40;
    std::string text;
    for (std::size_t i = 0; i < word.size() && i < longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        text.push_back(c > ' ' && c < 0x7f ? static_cast<char>(c) : '?');
    }
    if (word.size() > longest)
        text += "...";
    return text;
}

}  // namespace

answer_reader::answer_reader(std::FILE* stream, std::string source, long first_line)
    : stream_(stream), source_(std::move(source)), line_(first_line), next_line_(first_line)
{
}

answer_reader::status answer_reader::next_word()
{
    if (!word_.empty())
        return status::ok;
    int c;
    while ((c = std::getc(stream_)) != EOF && is_blank(c)) {
        if (c == '\n')
            ++next_line_;
    }
    line_ = next_line_;
    while (c != EOF && !is_blank(c)) {
        word_.push_back(static_cast<char>(c));
        c = std::getc(stream_);
    }
    if (c != EOF)
        std::ungetc(c, stream_);
    if (!word_.empty())
        return status::ok;
    return std::ferror(stream_) ? status::read_error : status::end_of_input;
}

answer_reader::status answer_reader::convert(bool integer, long long& int_value,
                                             double& real_value)
{
    found_.clear();
    const status got = next_word();
    if (got != status::ok)
        return got;
    const char* start = word_.c_str();
    char* stop = nullptr;
    // Out-of-range integers saturate, which the callers' range checks see.
    if (integer)
        int_value = std::strtoll(start, &stop, 10);
    else
        real_value = std::strtod(start, &stop);
    // Infinities and NaN, spelt out or beyond the double range, are no
    // numbers a test can use: every figure of the report would follow them.
    if (stop == start || (!integer && !std::isfinite(real_value))) {
        found_ = shown(word_);
        return status::not_a_number;
    }
    word_.erase(0, static_cast<std::size_t>(stop - start));
    return status::ok;
}

answer_reader::status answer_reader::next_integer(long long& value)
{
    double unused = 0.0;
    return convert(true, value, unused);
}

answer_reader::status answer_reader::next_real(double& value)
{
    long long unused = 0;
    return convert(false, unused, value);
}
