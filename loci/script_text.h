#pragma once
// What the three analysis-script writers share: checking their inputs,
// formatting, and creating the script file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The rule line that frames each run's title in the scripts.
#define SCRIPT_RULE "**************************************************************************"

// Appends printf-formatted text. May throw std::bad_alloc.
void append_format(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

enum class script_shell { batch, posix };

struct script_inputs {
    const std::string& script_name;
    int16_t n;
    std::span<const std::string> names;
    std::span<const float> thetas;
    std::string_view program_dir;
};

// The base name and the names are written into commands unquoted, so a
// character that the shell or batch processor would interpret is refused
// (code 1), as are fewer names or fractions than `n` needs. `program_dir`
// is checked only when the form writes it.
bool check_script_inputs(const script_inputs& in, script_shell shell, bool writes_program_dir);

// `dir` with `separator` appended when it is not empty and lacks one.
std::string with_separator(std::string_view dir, char separator);

// Creates `file_path`, or `script_name` when that is empty, in binary mode
// ("Could not open file" code 2 when it cannot be), cuts the caller's name to
// `base` and writes `text`. 1 on success.
int16_t write_script_file(std::string& script_name, std::string_view file_path, const std::string& base,
                          const std::string& text);
