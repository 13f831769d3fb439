#pragma once
// Starting fastlink's programs in folders of their own: finding them,
// running one with its output in a log, and the work area that holds the
// runs' folders.

#include <string>

// The program's absolute path, or empty: the runs start it from their own
// folders, where a relative name would not hold.
std::string locate(const std::string& name, const std::string& program_dir);

// Runs `program` in `folder`, standard input from /dev/null and its output
// in `log` there. False, with how it ended and its last words in
// `message`, unless it ended with status 0.
bool program_ran_well(const std::string& folder, const std::string& program, const char* log,
                      std::string& message);

// The last line with words of a program's output, for a failure message.
std::string last_words(const std::string& folder, const char* log);

// The last component of a program's path.
std::string program_name(const std::string& path);

bool read_text(const std::string& name, std::string& text);
bool write_text(const std::string& name, const std::string& text);

// The folder that holds the runs' folders, removed with all in it. It is
// made in the temporary directory ($TMPDIR), not beside the outputs: a
// signal removes the outputs' work folder, one level deep, and nothing
// of the runs should stay there.
class work_area {
public:
    work_area();
    ~work_area();
    work_area(const work_area&) = delete;
    work_area& operator=(const work_area&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
