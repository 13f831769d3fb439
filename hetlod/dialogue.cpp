/*
 * Runs the question-and-answer side of the program. open_stream asks for a file name until one
 * opens or an empty answer picks the console, and close_stream gives up a stream and tells whether
 * its output got through. read_test takes one test in a fixed order: the number of lod scores, the
 * wish for tables, the recombination fractions, then family after family until a 0. The first
 * answer that does not fit ends read_test with a message and an exit code.
 */
#include "hetlod/dialogue.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One whole line from the keyboard, of any length, ended by a line feed,
// a carriage return and line feed, or a carriage return alone; the end of
// its input gives an empty line. A UTF-8 byte-order mark before the first
// line is dropped.
std::string read_keyboard_line(console& con)
{
    std::string line;
    int c;
    while ((c = std::getc(con.keyboard)) != EOF && c != '\n' && c != '\r')
        line.push_back(static_cast<char>(c));
    if (c == '\r') {
        // A terminal passes a line on only with its line feed, so this
        // never waits for the next key.
        const int next = std::getc(con.keyboard);
        // The byte after a lone carriage return belongs to the next line, so it goes back:
        // "a\rb\n" is read as "a" and then "b".
        if (next != '\n' && next != EOF)
            std::ungetc(next, con.keyboard);
    }
    // Must come before the count below: lines_read is 0 here only while no ended line has been
    // taken yet.
    if (con.lines_read == 0 && line.starts_with("\xEF\xBB\xBF"))
        line.erase(0, 3);
    if (c == '\n' || c == '\r')
        ++con.lines_read;
    return line;
}

// The first blank-delimited word of a line; the rest is ignored.
std::string first_word(const std::string& line)
{
    std::size_t start = 0;
    while (start < line.size() && is_blank(static_cast<unsigned char>(line[start])))
        ++start;
    std::size_t end = start;
    while (end < line.size() && !is_blank(static_cast<unsigned char>(line[end])))
        ++end;
    // On a blank line both indexes reach line.size(), and substr gives the empty word that
    // open_stream takes as the choice of the console.
    return line.substr(start, end - start);
}

bool is_directory(std::FILE* stream)
{
    // Asks about the open stream rather than a name, so the answer holds for the very file that
    // was opened; a failed fstat counts as no directory.
    struct stat st {};
    return ::fstat(::fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when `name` is the file that `input` reads, which opening it for
// writing would truncate.
bool is_input_file(const std::string& name, const chosen_stream* input)
{
    if (input == nullptr || input->is_console)
        return false;
    struct stat named {
    }, opened{};
    // Device and inode number together identify a file, so another path or a link to the input is
    // recognised too. A name that does not exist yet fails in stat and can then be created.
    return ::stat(name.c_str(), &named) == 0 && ::fstat(::fileno(input->stream), &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

chosen_stream open_stream(const char* mode, console& con, const chosen_stream* input)
{
    const bool reading = std::strcmp(mode, "r") == 0;
    for (;;) {
        std::fprintf(con.screen, "\nEnter %sput file name (just [ENTER] for keyboard) ---> ",
                     reading ? "in" : "out");
        std::fflush(con.screen);
        const std::string name = first_word(read_keyboard_line(con));
        if (name.empty()) {
            if (reading)
                return {con.keyboard, "standard input", true, false};
            return {con.screen, "standard output", true, true};
        }
        // Has to precede fopen, since mode "w" empties an existing file as it opens it.
        if (!reading && is_input_file(name, input)) {
            std::fprintf(con.screen, "\nCould not open %s (it is the input file)\n", name.c_str());
            continue;
        }
        std::FILE* stream = std::fopen(name.c_str(), reading ? "r" : "w");
        // A directory opens for reading but yields no answers.
        if (stream != nullptr && reading && is_directory(stream)) {
            std::fclose(stream);
            stream = nullptr;
        }
        if (stream != nullptr)
            return {stream, name, false, !reading};
        std::fprintf(con.screen, "\nCould not open %s\n", name.c_str());
    }
}

bool close_stream(chosen_stream& chosen)
{
    // The pointer is cleared at the end of a close, so a second call does nothing and returns
    // true.
    if (chosen.stream == nullptr)
        return true;
    bool written = true;
    if (chosen.is_console) {
        if (chosen.for_writing)
            written = std::fflush(chosen.stream) == 0 && !std::ferror(chosen.stream);
    } else {
        // The error flag is read first because the stream cannot be used after fclose, and fclose
        // stands left of the && so that the file is closed even when an earlier write failed.
        written = !(chosen.for_writing && std::ferror(chosen.stream));
        written = std::fclose(chosen.stream) == 0 && written;
    }
    chosen.stream = nullptr;
    return written || !chosen.for_writing;
}

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The first vsnprintf only measures and uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // The extra byte is the terminating NUL, which lands on the string's own terminator: for 12
    // characters the call may write 13 bytes.
    std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

read_outcome failed(int code, std::string message)
{
    return {read_outcome::kind::error, code, std::move(message)};
}

// The exit-3 outcome of an answer that is missing or not a number.
read_outcome bad_answer(const answer_reader& answers, answer_reader::status got, const std::string& expected)
{
    const char* where = answers.source().c_str();
    const long line = answers.line();
    switch (got) {
    case answer_reader::status::not_a_number:
        return failed(3, format("%s:%ld: expected %s, found \"%s\"\n", where, line, expected.c_str(),
                                answers.found().c_str()));
    case answer_reader::status::read_error:
        return failed(2, format("Could not read %s: %s\n", where, std::strerror(answers.error_number())));
    default:
        return failed(3, format("%s: expected %s, found the end of the input\n", where, expected.c_str()));
    }
}

// Every read follows a prompt, which a person at a terminal must see first.
answer_reader::status ask_integer(answer_reader& answers, std::FILE* screen, long long& value)
{
    std::fflush(screen);
    return answers.next_integer(value);
}

answer_reader::status ask_real(answer_reader& answers, std::FILE* screen, double& value)
{
    std::fflush(screen);
    return answers.next_real(value);
}

// The exit-3 outcome of a lod above the largest that the test takes, at the
// line of the answer just read.
read_outcome above_largest(const answer_reader& answers, int i, int count, int family, double lod)
{
    return failed(3, format("%s:%ld: lod score %d of %d of family %d is %.10g, above %.10g, the largest that the "
                            "test takes\n",
                            answers.source().c_str(), answers.line(), i + 1, count, family, lod, largest_lod));
}

using status = answer_reader::status;

} // namespace

read_outcome read_test(answer_reader& answers, std::FILE* screen, test_data& data)
{
    std::fputs("\n Enter number of lod scores per family (0 to exit program) ---> ", screen);
    long long n = 0;
    status got = ask_integer(answers, screen, n);
    // Only at this first question is the end of the answers a normal end of the run; at the later
    // ones bad_answer turns it into an error.
    if (got == status::end_of_input)
        return {read_outcome::kind::end_of_run, 0, {}};
    if (got != status::ok)
        return bad_answer(answers, got, "the number of lod scores per family");
    if (n == 0)
        return {read_outcome::kind::end_of_run, 0, {}};
    // Both limits are tested before n is narrowed to int and used as the size of theta.
    if (n > max_lod_count)
        return failed(1, "Number of lod scores too large\n");
    if (n < 0)
        return failed(1, "Number of lod scores must not be negative\n");

    std::fputs("\nLod tables desired? (1=Yes, 0=No) ---> ", screen);
    long long tables = 0;
    if ((got = ask_integer(answers, screen, tables)) != status::ok)
        return bad_answer(answers, got, "1 or 0 for the lod tables");
    data.want_tables = tables != 0;

    const int lod_count = static_cast<int>(n);
    std::fprintf(screen, "\nEnter %d rec. fr. values:\n", lod_count);
    std::vector<double> theta(static_cast<std::size_t>(lod_count));
    for (int i = 0; i < lod_count; ++i) {
        if ((got = ask_real(answers, screen, theta[i])) != status::ok)
            return bad_answer(answers, got, format("recombination fraction %d of %d", i + 1, lod_count));
    }
    // The test is set up only once every fraction has been read; the family loop then goes by
    // data.lod_count and data.family_count.
    start_test(data, std::move(theta));

    for (;;) {
        std::fputs(
            "\nNew family? (2=yes, with no. of rec. and nonrec.;\n"
            " 1=yes, with lod scores; 0=no, carry out test) ---> ",
            screen);
        long long k = 0;
        if ((got = ask_integer(answers, screen, k)) != status::ok)
            return bad_answer(answers, got, "2, 1 or 0 for a new family");
        if (k == 0)
            return {read_outcome::kind::test, 0, {}};
        // Comes after the test for 0, so a test with the full number of families can still be
        // carried out; only one more family is refused.
        if (data.family_count == max_family_count)
            return failed(2, "\nNumber of families too large!\n");

        const int family = data.family_count + 1;
        double lods[max_lod_count];
        // Any answer other than 0 and 1 leads to the counts, not just 2.
        if (k == 1) {
            std::fprintf(screen, "\nEnter %d lod scores  --->  ", data.lod_count);
            for (int i = 0; i < data.lod_count; ++i) {
                if ((got = ask_real(answers, screen, lods[i])) != status::ok)
                    return bad_answer(answers, got,
                                      format("lod score %d of %d of family %d", i + 1, data.lod_count, family));
                // Tested right after the answer is read, so that the message carries the line of
                // this very score.
                if (lods[i] > largest_lod)
                    return above_largest(answers, i, data.lod_count, family, lods[i]);
            }
        } else {
            std::fputs("\nEnter number of recombinants and number of non-rec. ---> ", screen);
            double r = 0.0, s = 0.0;
            if ((got = ask_real(answers, screen, r)) != status::ok)
                return bad_answer(answers, got, format("the number of recombinants of family %d", family));
            if ((got = ask_real(answers, screen, s)) != status::ok)
                return bad_answer(answers, got, format("the number of non-recombinants of family %d", family));
            // From here the counts are treated like typed scores, under the same upper limit,
            // though a message can only name the line of the last count read.
            lods_from_counts(r, s, data, lods);
            for (int i = 0; i < data.lod_count; ++i)
                if (lods[i] > largest_lod)
                    return above_largest(answers, i, data.lod_count, family, lods[i]);
        }
        // Reached only with a full set of scores within the limit, so a family that fails halfway
        // is never entered.
        enter_family(data, lods);
    }
}
