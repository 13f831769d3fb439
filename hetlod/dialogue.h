#pragma once
// The dialogue of hetlod: choosing the streams at start-up and taking the
// data of one test. Nothing here ends the process; the outcomes say how the
// run goes on, and the entry point makes the exits.

#include <cstdio>
#include <string>

#include "hetlod/answer_reader.h"
#include "hetlod/test_data.h"

// Where file names are typed and prompts are shown.
struct console {
    std::FILE* keyboard = stdin;
    std::FILE* screen = stdout;
    // Lines taken from the keyboard so far, for the line numbers of answers
    // typed after the file names.
    long lines_read = 0;
};

// A stream chosen by open_stream: a file, or the console itself.
struct chosen_stream {
    std::FILE* stream = nullptr;
    std::string name; // the file name, or "standard input"/"standard output"
    bool is_console = true;
    bool for_writing = false;
};

// Asks for a file name until it gets one it can open with `mode` ("r" or
// "w"); an empty answer, or the end of the keyboard's input, chooses the
// console. `input` is the stream already chosen for reading, which an
// output file must not overwrite.
chosen_stream open_stream(const char* mode, console& con, const chosen_stream* input = nullptr);

// Closes a chosen file (never the console; a console output is flushed).
// False when an output could not be written completely.
bool close_stream(chosen_stream& chosen);

struct read_outcome {
    enum class kind { test, end_of_run, error };
    kind what = kind::test;
    int exit_code = 0;   // 0 at the end of the run; 1, 2 or 3 on an error
    std::string message; // for standard error, complete with its line break
};

// Runs the dialogue of one test and fills `data`. A test when the user ends
// the family entries, the end of the run at 0 lod scores (or the end of the
// answers there), or an error with its message and exit code.
read_outcome read_test(answer_reader& answers, std::FILE* screen, test_data& data);
