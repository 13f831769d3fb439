// The block reader must give the same lines as file_handle::read_line, at
// every block size, wherever a line, a CR, a CR LF or a NUL meets a block's
// end, and must tell a read error from the end of the input.

#include "support/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

// fmemopen() reads straight from the string's own buffer, so the string must outlive the stream
// and must not change while the stream is open.
std::FILE* stream_of(std::string& bytes)
{
    return ::fmemopen(bytes.data(), bytes.size(), "rb");
}

// The reference side of the comparison. `bytes` is taken by value, so the stream reads a private
// copy and the caller's string stays untouched.
std::vector<std::string> lines_by_read_line(std::string bytes)
{
    std::vector<std::string> lines;
    // fmemopen() may refuse a buffer of size zero, so empty input gets its answer, no lines,
    // without a stream.
    if (bytes.empty())
        return lines;
    file_handle f;
    f.attach(stream_of(bytes), "reference");
    std::string line;
    while (f.read_line(line))
        lines.push_back(line);
    return lines;
}

// Must treat empty input just as lines_by_read_line() does, or the two would differ for a reason
// that has nothing to do with the reader.
std::vector<std::string> lines_by_block(std::string bytes, std::size_t block_size)
{
    std::vector<std::string> lines;
    if (bytes.empty())
        return lines;
    std::FILE* stream = stream_of(bytes);
    line_reader reader(stream, block_size);
    std::span<char> line;
    // Each line is copied out of the span before the next call, so the result does not depend on
    // how long the reader keeps those characters.
    while (reader.next(line))
        lines.emplace_back(line.data(), line.size());
    std::fclose(stream);
    return lines;
}

TEST(LineReader, GivesTheLinesOfReadLineAtEveryBlockSize)
{
    // Longer than the 64-byte block, so one line spans many blocks. Two of them joined by CR LF
    // make 6002 bytes, so the second one also crosses the end of a 4096-byte block.
    const std::string long_line(3000, 'x');
    // The input with NULs passes its length, 7, because a string built from the pointer alone
    // would end at the first NUL. The byte order mark literals are split before a digit, which
    // would otherwise be read as part of the hex escape.
    const std::vector<std::string> inputs = {
        "",
        "\n",
        "one",
        "one\n",
        "one\ntwo",
        "one\r\ntwo\r\n",
        "\r\n\r\n",
        "\r",
        "a\r",
        "a\r\rb\r\n",
        "a\n\rb\n",
        std::string("a\0b\nc\0\n", 7),
        long_line + "\r\n" + long_line,
        "\n\n\nlast\r\n",
        "a\rb\rc",
        "\r\r\n\r",
        long_line + "\r" + long_line + "\r\r\n",
        "\xEF\xBB\xBF"
        "1 1\n\xEF\xBB\xBF"
        "2\n",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\r",
        "\xEF\xBB",
    };
    for (const auto& bytes : inputs) {
        // At block size 1 every byte ends a block, so each CR is parted from the LF after it.
        for (std::size_t block : {1, 2, 3, 5, 64, 4096}) {
            SCOPED_TRACE(::testing::Message() << "block " << block << " [" << bytes.substr(0, 20) << "]");
            EXPECT_EQ(lines_by_block(bytes, block), lines_by_read_line(bytes));
        }
    }
}

TEST(LineReader, GivesTheLinesOfReadLineOnRandomBytes)
{
    // Ten characters with an explicit length, then a NUL. CR and LF are each listed twice, so line
    // ends, and CR LF pairs among them, come up often.
    const std::string alphabet = std::string("ab \r\r\n\n\xEF\xBB\xBF", 10) + std::string(1, '\0');
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        std::string bytes;
        std::size_t length = random() % 200;
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(alphabet[random() % alphabet.size()]);
        // Blocks of 1 to 40 bytes against inputs of 0 to 199, so most inputs take several blocks.
        std::size_t block = 1 + random() % 40;
        ASSERT_EQ(lines_by_block(bytes, block), lines_by_read_line(bytes)) << "block " << block;
    }
}

// The first two lines take 14 bytes, which ends inside a block of 4. Bytes already read ahead from
// "third" must not turn up after the rewind.
TEST(LineReader, ReadsFromTheStartAgainAfterRewind)
{
    std::string bytes = "first\nsecond\r\nthird";
    std::FILE* stream = stream_of(bytes);
    line_reader reader(stream, 4);
    std::span<char> line;
    ASSERT_TRUE(reader.next(line));
    ASSERT_TRUE(reader.next(line));
    ASSERT_TRUE(reader.rewind());
    std::vector<std::string> lines;
    while (reader.next(line))
        lines.emplace_back(line.data(), line.size());
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "second\n", "third"}));
    std::fclose(stream);
}

// A stream that gives `bytes` and then fails with EIO.
struct failing_source {
    std::string bytes;
    // How many bytes have been handed out; once it equals the size, the next read fails.
    std::size_t at = 0;
};

// The stream keeps a pointer to `source` as its cookie, so `source` must outlive it.
std::FILE* failing_stream(failing_source& source)
{
    cookie_io_functions_t io{};
    // A lambda without captures converts to the plain function pointer needed here; its state
    // comes in through the cookie.
    io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
        auto* s = static_cast<failing_source*>(cookie);
        if (s->at == s->bytes.size()) {
            // A return of 0 would mean the end of the file. -1 marks an error, and errno carries
            // the number the test later expects from error_number().
            errno = EIO;
            return -1;
        }
        std::size_t n = std::min(size, s->bytes.size() - s->at);
        std::memcpy(buffer, s->bytes.data() + s->at, n);
        s->at += n;
        return static_cast<ssize_t>(n);
    };
    return ::fopencookie(&source, "r", io);
}

// "two" ends at a lone CR and is given as "two\n", but "thr" has no line end before the error and
// must be dropped rather than passed off as a last line.
TEST(LineReader, AReadErrorIsNoEndOfInputAndGivesNoCutLine)
{
    for (std::size_t block : {1, 3, 4096}) {
        failing_source source{"one\ntwo\rthr"};
        std::FILE* stream = failing_stream(source);
        line_reader reader(stream, block);
        std::span<char> line;
        std::vector<std::string> lines;
        while (reader.next(line))
            lines.emplace_back(line.data(), line.size());
        EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n"})) << "block " << block;
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.error_number(), EIO);
        std::fclose(stream);
    }
    // The counterpart: after a plain end of input, next() also returns false, and only failed()
    // tells the two apart.
    std::string bytes = "one\n";
    std::FILE* stream = stream_of(bytes);
    line_reader reader(stream);
    std::span<char> line;
    while (reader.next(line)) {
    }
    EXPECT_FALSE(reader.failed()) << "the end of a file is no failure";
    std::fclose(stream);
}

TEST(LineReader, CannotRewindAPipe)
{
    // The doubled backslashes leave \n for the shell's printf to turn into line feeds.
    std::FILE* pipe = ::popen("printf 'a\\nb\\n'", "r");
    ASSERT_NE(pipe, nullptr);
    line_reader reader(pipe);
    std::span<char> line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(std::string(line.data(), line.size()), "a\n");
    // A pipe cannot seek, so rewind() has to report failure even though reading worked.
    EXPECT_FALSE(reader.rewind());
    ::pclose(pipe);
}

} // namespace
