#include "hetlod/answer_reader.h"

#include <cerrno>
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

} // namespace

answer_reader::answer_reader(std::FILE* stream, std::string source, long first_line)
    : stream_(stream), source_(std::move(source)), line_(first_line), next_line_(first_line),
      // Only a file read from its start has a byte-order mark to pass over.
      at_start_(ftello(stream) == 0)
{
}

int answer_reader::next_char()
{
    const int c = std::getc(stream_);
    // A CR LF pair is one line end, and so is a CR alone.
    if (c == '\r' || (c == '\n' && !after_cr_))
        ++next_line_;
    after_cr_ = c == '\r';
    return c;
}

answer_reader::status answer_reader::next_word()
{
    if (!word_.empty())
        return status::ok;
    if (std::exchange(at_start_, false)) {
        static constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
        std::size_t matched = 0;
        int c = 0;
        while (matched < sizeof mark && (c = std::getc(stream_)) == mark[matched])
            ++matched;
        // Not a mark: what was read begins the first word, none of it blank.
        if (matched < sizeof mark) {
            word_.assign(reinterpret_cast<const char*>(mark), matched);
            if (c != EOF)
                std::ungetc(c, stream_);
        }
    }
    int c = 0;
    if (word_.empty()) {
        while ((c = next_char()) != EOF && is_blank(c)) {
        }
    } else {
        c = next_char();
    }
    line_ = next_line_;
    while (c != EOF && !is_blank(c)) {
        word_.push_back(static_cast<char>(c));
        c = next_char();
    }
    // A read error is no end of the input, and the word it cut is no answer.
    if (c == EOF && std::ferror(stream_)) {
        errno_ = errno != 0 ? errno : EIO;
        word_.clear();
        return status::read_error;
    }
    if (c != EOF) {
        std::ungetc(c, stream_);
        // It follows a word, so it counted as a line end of its own; read
        // again, it must not count twice.
        if (c == '\n' || c == '\r')
            --next_line_;
        after_cr_ = false;
    }
    return word_.empty() ? status::end_of_input : status::ok;
}

answer_reader::status answer_reader::convert(bool integer, long long& int_value, double& real_value)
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
    // A NUL in the word is no part of a number, nor a blank after one.
    const bool cut_at_nul = *stop == '\0' && stop != start + word_.size();
    if (stop == start || cut_at_nul || (!integer && !std::isfinite(real_value))) {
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
