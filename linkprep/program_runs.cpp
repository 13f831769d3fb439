/*
 * Runs fastlink's programs as child processes, one at a time, and reduces the way each ended to
 * true or a one-line message. program_ran_well takes the wait status from run_program and, when
 * the program failed, quotes the end of its log through last_words. locate must come first, since
 * the child changes folder before the program starts.
 */
#include "linkprep/program_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace {

bool executable(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Starts `program` in `folder` with standard input from /dev/null and its
// output in `log` there; gives its wait status, or -1 with `error` set.
int run_program(const std::string& folder, const std::string& program, const char* log, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added. The folder changes first,
    // so `log` opens inside it, and descriptor 2 is copied from 1 only once 1 is the log, which
    // puts both streams in one file.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from `failed` and not
    // from errno.
    if (failed != 0) {
        error = std::string("could not start ") + program + ": " + std::strerror(failed);
        return -1;
    }
    int status = 0;
    // A signal caught during the wait gives EINTR while the child still runs; waiting again keeps
    // its status from being lost.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("could not wait for ") + program + ": " + std::strerror(errno);
            return -1;
        }
    }
    return status;
}

} // namespace

std::string locate(const std::string& name, const std::string& program_dir)
{
    std::error_code ignored;
    if (!program_dir.empty()) {
        // A given folder is the only place looked in: a program missing there gives an empty path,
        // even if PATH has one.
        std::string path = program_dir + "/" + name;
        return executable(path) ? std::filesystem::absolute(path, ignored).string() : std::string();
    }
    const char* search = std::getenv("PATH");
    std::string_view rest = search != nullptr ? search : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        // An empty entry stands for the current folder: "a::b" tries a/name, ./name, b/name. With
        // PATH unset, only ./name is tried.
        std::string dir(rest.substr(0, colon));
        std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (executable(path))
            return std::filesystem::absolute(path, ignored).string();
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

bool read_text(const std::string& name, std::string& text)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

bool write_text(const std::string& name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, because buffered text may fail to reach a full disk only at this
    // point.
    out.close();
    return static_cast<bool>(out);
}

std::string last_words(const std::string& folder, const char* log)
{
    std::string text;
    read_text(folder + "/" + log, text);
    // For "start\nbad locus\n\n" the end is the "s" of "locus" and the start follows the first
    // line feed, giving "bad locus". An unreadable log leaves the text empty and gives "no
    // output".
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return "no output";
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

std::string program_name(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool program_ran_well(const std::string& folder, const std::string& program, const char* log, std::string& message)
{
    std::string error;
    const int status = run_program(folder, program, log, error);
    if (status < 0) {
        message = error;
        return false;
    }
    // Tested before the exit status, which has a meaning only for a program that ended by itself.
    if (WIFSIGNALED(status)) {
        message =
            std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + ": " + last_words(folder, log);
        return false;
    }
    if (WEXITSTATUS(status) != 0) {
        message = "ended with status " + std::to_string(WEXITSTATUS(status)) + ": " + last_words(folder, log);
        return false;
    }
    return true;
}

work_area::work_area()
{
    std::error_code failed;
    std::string pattern = (std::filesystem::temp_directory_path(failed) / "linkprep-runs-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure path_ stays empty, which tells the caller and
    // leaves the destructor nothing to remove.
    if (!failed && mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

work_area::~work_area()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}
