#pragma once
// Reads the answers of the dialogue: blank-delimited numbers, line breaks
// counting as blanks, as " %d" and " %lf" would read them. A number ends
// where its conversion stops, and the rest of the word is the start of the
// next answer. A real must be finite. A carriage return alone ends a line as
// a line feed does, and a UTF-8 byte-order mark at the start of a file is
// passed over.

#include <cstdio>
#include <string>

class answer_reader {
public:
    enum class status { ok, end_of_input, not_a_number, read_error };

    // `source` names the stream in messages; `first_line` is the number of
    // the line the stream is at (answers typed after the file names).
    answer_reader(std::FILE* stream, std::string source, long first_line = 1);

    status next_integer(long long& value);
    status next_real(double& value);

    // The word that failed to convert, as it is shown in a message.
    const std::string& found() const { return found_; }
    // The system's error number after status::read_error.
    int error_number() const { return errno_; }
    // The line of the last answer asked for.
    long line() const { return line_; }
    const std::string& source() const { return source_; }

private:
    // Fills `word_` with the next blank-delimited word unless a rest of the
    // previous one is pending.
    status next_word();
    status convert(bool integer, long long& int_value, double& real_value);
    // The next character; counts line ends.
    int next_char();

    std::FILE* stream_;
    std::string source_;
    long line_;
    long next_line_;
    std::string word_;
    std::string found_;
    bool at_start_;
    bool after_cr_ = false;
    int errno_ = 0;
};
