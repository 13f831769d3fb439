/*
 * Runs one unit's two programs, one after the other, in a throwaway work folder, and records how
 * they ended. execute_unit returns early on a kept result. Otherwise it makes the folder, places
 * the inputs and lets programs_ran start each program through ran_well, run_program and wait_for,
 * with one deadline for both. Two global tables, groups and works, mirror what is running, so that
 * the signal handler can kill the programs and remove their folders from whichever thread it
 * interrupts. Their slots are claimed with atomic exchanges, because several threads may execute
 * units at once.
 */
#include "linkprep/unit_execution.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "linkprep/fastlink_output.h"
#include "support/ending_signals.h"
#include "support/error_reporter.h"
#include "support/flat_folder.h"

extern char** environ;

namespace {

// The process groups that units have started and not yet waited for: 0 a
// free slot, -1 a slot whose program is being started, else its group.
constexpr std::size_t group_slots = 1024;
std::atomic<pid_t> groups[group_slots];
// The actions in place before ours, in the order of ending_signals. The handler goes on to them
// and the destructor puts them back.
struct sigaction handler_before[std::size(ending_signals)];

// The work folders of the units being executed: the unit's folder open
// (-1 for a free slot) and the work folder's name in it.
struct work_slot {
    // Also -2 while a thread is filling or emptying the slot; the handler uses a slot only from 0
    // up, so it passes over both negative states.
    std::atomic<int> parent{-1};
    // Room for "work-" and the six characters of mkdtemp, 11 in all, with the closing null.
    char leaf[16] = {};
};
work_slot works[group_slots];

// Only system calls here: the handler may interrupt anything. The groups
// are ended and waited for first, so that no program writes into a work
// folder while it is removed.
void end_child_groups()
{
    pid_t ended[group_slots];
    std::size_t count = 0;
    for (std::atomic<pid_t>& slot : groups) {
        pid_t group = slot.load();
        // A program being started is in its slot within moments.
        for (int wait = 0; group == -1 && wait < 100; ++wait) {
            // One millisecond, so a slot still at -1 is watched for about a tenth of a second and
            // then passed over.
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
            group = slot.load();
        }
        // The negative number signals the whole group, so children that the program started end
        // too. Groups that are already gone make kill fail and are not waited for.
        if (group > 0 && kill(-group, SIGKILL) == 0)
            ended[count++] = group;
    }
    // A second loop, so that all groups are dying at once before the first wait. If the unit's own
    // thread has already reaped the program, waitpid just fails and the loop goes on.
    for (std::size_t i = 0; i < count; ++i)
        waitpid(ended[i], nullptr, 0);
    for (work_slot& slot : works)
        if (const int parent = slot.parent.load(); parent >= 0)
            remove_flat_folder_at(parent, slot.leaf);
}

// Holds a work folder where the handler finds it while the unit runs.
class work_registration {
public:
    explicit work_registration(const std::string& folder, const std::string& work)
    {
        // The part after the folder and its slash: for folder "u/3" and work "u/3/work-ab12cd"
        // this is substr(4), "work-ab12cd".
        const std::string leaf = work.substr(folder.size() + 1);
        for (work_slot& slot : works) {
            int expected = -1;
            // The exchange to -2 reserves the slot against other threads without yet showing it to
            // the handler.
            if (leaf.size() < sizeof slot.leaf && slot.parent.compare_exchange_strong(expected, -2)) {
                // The name must be complete before the descriptor is stored below, since a
                // descriptor of 0 or more tells the handler that the name can be read.
                std::memcpy(slot.leaf, leaf.c_str(), leaf.size() + 1);
                const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                slot_ = &slot;
                slot.parent.store(fd >= 0 ? fd : -1);
                return;
            }
        }
    }
    ~work_registration()
    {
        if (slot_ == nullptr)
            return;
        // Takes the descriptor out of the slot before closing it, so that a handler that starts
        // later does not use a closed number. Only the last store of -1 frees the slot for another
        // unit.
        const int fd = slot_->parent.exchange(-2);
        if (fd >= 0)
            close(fd);
        slot_->parent.store(-1);
    }
    work_registration(const work_registration&) = delete;
    work_registration& operator=(const work_registration&) = delete;

    void remove_folder(const std::string& work)
    {
        // Without an open folder in a slot, the work folder is removed by its path instead.
        const int parent = slot_ != nullptr ? slot_->parent.load() : -1;
        if (parent >= 0) {
            remove_flat_folder_at(parent, slot_->leaf);
        } else {
            std::error_code ignored;
            std::filesystem::remove_all(work, ignored);
        }
    }

private:
    work_slot* slot_ = nullptr;
};

// Ends the children, then hands the signal to the handler that was there before. Where that was
// the default action, the process ends with the shell's usual code, 130 for SIGINT (128 + 2). It
// uses _exit because exit would run cleanup code that is not allowed inside a signal handler.
void on_ending_signal(int number)
{
    end_child_groups();
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        if (ending_signals[i] != number)
            continue;
        const struct sigaction& before = handler_before[i];
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(number);
            return;
        }
    }
    _exit(128 + number);
}

// Claims a place in groups for one program: -1 from construction, the group's number after hold, 0
// again on destruction. It must be constructed before the program is started and outlive the wait
// for it, or a signal in between would miss the group. When no slot is free, hold does nothing.
class group_slot {
public:
    group_slot()
    {
        for (std::atomic<pid_t>& slot : groups) {
            pid_t free = 0;
            if (slot.compare_exchange_strong(free, -1)) {
                slot_ = &slot;
                return;
            }
        }
    }
    ~group_slot()
    {
        if (slot_ != nullptr)
            slot_->store(0);
    }
    group_slot(const group_slot&) = delete;
    group_slot& operator=(const group_slot&) = delete;
    void hold(pid_t group)
    {
        if (slot_ != nullptr)
            slot_->store(group);
    }

private:
    std::atomic<pid_t>* slot_ = nullptr;
};

// Units run on several threads, and the reporter is one.
std::mutex report_lock;

// Reports under the lock. The caller's arguments, strerror(errno) among them, are worked out
// before the lock is taken, so waiting for it cannot change the error that is named.
template <typename... Args> bool locked_fail(report_code code, const char* format, Args... args)
{
    std::lock_guard<std::mutex> reporting(report_lock);
    return reporter.fail(code, format, args...);
}

using clock_type = std::chrono::steady_clock;

// Waits for `pid` until `deadline` (none when `limited` is false); on
// the deadline ends its group. The wait status, or -1 with errno set;
// `timed_out` tells whether the limit ended it.
int wait_for(pid_t pid, bool limited, clock_type::time_point deadline, bool& timed_out)
{
    timed_out = false;
    if (limited) {
        // A pidfd becomes readable when the process ends, which lets poll wait for the end and the
        // deadline together.
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        while (fd >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
            pollfd p{fd, POLLIN, 0};
            // A deadline already passed counts as a timeout without polling, since a negative time
            // would make poll wait without end. The time left is worked out anew in each round, so
            // interruptions do not lengthen the limit.
            const int ready = left.count() <= 0 ? 0 : poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                timed_out = true;
                // The program leads its own group and has not been reaped yet, so its number
                // cannot have passed to another process.
                kill(-pid, SIGKILL);
            }
            break;
        }
        if (fd >= 0)
            close(fd);
    }
    int status = 0;
    // Reaps the program on every path, also after the kill; an interrupted wait is taken up again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

// Holds references, so the strings must outlive the run. The log is a bare file name, opened
// inside the work folder.
struct program_run {
    const std::string& folder;
    const std::string& program;
    const char* log;
    bool limited;
    clock_type::time_point deadline;
};

// Starts the program in the work folder, in a group of its own, with
// standard input from /dev/null and both outputs in its log there.
int run_program(const program_run& r, bool& timed_out, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions happen in this order in the child: the folder is changed first, so the log's
    // relative name lands there. A relative program path would be looked up from there too, which
    // is why absolute paths are needed.
    posix_spawn_file_actions_addchdir_np(&actions, r.folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, r.log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one open file gives both outputs one write position, so neither overwrites the
    // other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, ending;
    sigemptyset(&none);
    sigemptyset(&ending);
    for (int s : ending_signals)
        sigaddset(&ending, s);
    // The child would otherwise inherit blocked or ignored signals. It starts with nothing blocked
    // and with default actions for the ending signals; group 0 means a new group numbered like its
    // own pid.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &ending);
    std::string path = r.program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    group_slot slot;
    // posix_spawn returns the error number itself, so the message is made from failed and not from
    // errno.
    const int failed = posix_spawn(&pid, r.program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        error = "could not start " + r.program + ": " + std::strerror(failed);
        return -1;
    }
    slot.hold(pid);
    const int status = wait_for(pid, r.limited, r.deadline, timed_out);
    if (status < 0)
        error = "could not wait for " + r.program + ": " + std::strerror(errno);
    return status;
}

std::string program_name(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Tells progress lines, which explain nothing about a failure, by how they begin; the line must
// already be trimmed at the front.
bool routine(std::string_view line)
{
    for (std::string_view start : {"Ped.", "ALLELE DIAGNOSIS", "Opening ", "AUTOSOMAL DATA", "SEXLINKED DATA"})
        if (line.substr(0, start.size()) == start)
            return true;
    return false;
}

// What both programs of a unit share. The deadline has a meaning only when limited is set, and the
// time that the first program uses is no longer there for the second.
struct execution {
    const unit_description& d;
    std::string work;
    bool limited = false;
    clock_type::time_point deadline;
};

// Runs one program and turns any end but exit status 0 into a message. The name is set before the
// checks, so the outcome names the last program tried.
bool ran_well(const execution& e, const std::string& program, const char* log, unit_outcome& out)
{
    std::string error;
    bool timed_out = false;
    const int status = run_program({e.work, program, log, e.limited, e.deadline}, timed_out, error);
    out.program = program_name(program);
    if (status < 0) {
        out.message = error;
        return false;
    }
    std::string text;
    read_whole(e.work + "/" + log, text);
    // Tested first, because the kill at the deadline would otherwise read as "ended by signal 9".
    if (timed_out)
        out.message = "did not finish within the --timeout of " + std::to_string(e.d.timeout) + " s";
    else if (WIFSIGNALED(status))
        out.message = "ended by signal " + std::to_string(WTERMSIG(status)) + ": " + explaining_lines(text);
    else if (WEXITSTATUS(status) != 0)
        out.message = "ended with status " + std::to_string(WEXITSTATUS(status)) + ": " + explaining_lines(text);
    else
        return true;
    return false;
}

bool programs_ran(const execution& e, unit_outcome& out)
{
    if (!ran_well(e, e.d.unknown, "unknown.log", out))
        return false;
    std::string log;
    read_whole(e.work + "/unknown.log", log);
    // The first program can end with status 0 and still have listed errors in its log; the first
    // of them, with its pedigree, becomes the outcome and the analysis is not started.
    const std::vector<unknown_error> errors = unknown_errors(log);
    if (!errors.empty()) {
        out.pedigree = errors.front().pedigree;
        out.message = errors.front().text;
        return false;
    }
    if (!ran_well(e, e.d.program, "analysis.log", out))
        return false;
    // A folder opens as a stream that reads as empty.
    struct stat st {};
    if (stat((e.work + "/outfile.dat").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        out.message = "outfile.dat is a folder, not the program's output file";
        return false;
    }
    if (!read_whole(e.work + "/outfile.dat", out.outfile)) {
        std::string text;
        read_whole(e.work + "/analysis.log", text);
        out.message = "wrote no outfile.dat: " + explaining_lines(text);
        return false;
    }
    return true;
}

// The inputs in the work folder: links where the file system has them.
bool place_inputs(const std::string& folder, const std::string& work)
{
    for (const char* leaf : {"datafile.dat", "pedfile.dat"}) {
        const std::string from = folder + "/" + leaf, to = work + "/" + leaf;
        std::error_code failed;
        // The copy is tried only when linking fails. A link shares its content with the unit's own
        // file, so the programs must only read these two.
        if (link(from.c_str(), to.c_str()) != 0 &&
            !std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failed))
            return false;
    }
    return true;
}

// Work folders of executions that were cut off; a program still running
// in one writes into a folder no longer there.
void remove_old_work(const std::string& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().filename().string().rfind("work-", 0) == 0)
            std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace

// Works in two passes: the first cuts the log into trimmed lines and finds where the banner ends,
// the second gathers what follows. The lines are views into the log, so no text is copied until
// the end.
std::string explaining_lines(const std::string& log)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0, start = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        std::string_view line(log.data() + at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        at = end + 1;
        if (line.substr(0, 13) == "YOU ARE USING" || line.find("(minfreq)") != std::string_view::npos ||
            line.find("maximum number of loops") != std::string_view::npos) {
            // The line after this one, so the last banner line found decides: when it is line
            // index 2, start is 3. The empty entry pushed next keeps the indexes in step.
            start = lines.size() + 1;
            lines.push_back({});
            continue;
        }
        lines.push_back(line.empty() || routine(line) ? std::string_view() : line);
    }
    constexpr std::size_t kept = 6;
    std::vector<std::string_view> explaining;
    // Empty entries stand for blank and routine lines. A line equal to the last one gathered is
    // dropped, even with such entries between them.
    for (std::size_t i = start; i < lines.size(); ++i)
        if (!lines[i].empty() && (explaining.empty() || explaining.back() != lines[i]))
            explaining.push_back(lines[i]);
    // The end of the output is what counts: of 9 lines the first 3 go.
    if (explaining.size() > kept)
        explaining.erase(explaining.begin(), explaining.end() - static_cast<std::ptrdiff_t>(kept));
    std::string text;
    for (std::string_view line : explaining)
        text += (text.empty() ? "" : "; ") + excerpt(line, longest_program_words);
    if (!text.empty())
        return text;
    return start > 0 ? "nothing after its banner of constants" : "no output";
}

bool execute_unit(const std::string& folder, unit_outcome& outcome, bool& executed, const unit_programs& programs)
{
    executed = false;
    unit_description d;
    {
        // Loading may report, so it holds the lock that locked_fail takes; the block ends before
        // anything else that could report.
        std::lock_guard<std::mutex> reporting(report_lock);
        if (!load_unit(folder, d))
            return false;
    }
    if (!programs.unknown.empty()) {
        d.unknown = programs.unknown;
        d.program = programs.program;
    }
    outcome = {};
    // A kept failure does not count as done: the unit is run again, and the outcome is cleared of
    // what was read.
    if (read_unit_outcome(folder, d, outcome) && outcome.ok)
        return true;
    outcome = {};
    executed = true;
    // Must come before mkdtemp, as the new folder's name begins with the same "work-".
    remove_old_work(folder);
    std::string pattern = folder + "/work-XXXXXX";
    // mkdtemp fills in the X's in place, so from here on pattern is the path of the work folder.
    if (mkdtemp(pattern.data()) == nullptr || !place_inputs(folder, pattern))
        return locked_fail(report_code::file_error, "Could not make a work folder in %s: %s\n", folder.c_str(),
                           std::strerror(errno));
    const auto start = clock_type::now();
    {
        // Registered before the first program starts. The block closes the slot before the outcome
        // is written.
        work_registration registered(folder, pattern);
        execution e{d, pattern, d.timeout > 0, start + std::chrono::seconds(d.timeout)};
        outcome.ok = programs_ran(e, outcome);
        outcome.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
        // The handler of an interrupt may be removing it at the same time:
        // both pass over what the other removed.
        registered.remove_folder(pattern);
    }
    // A program's failure is an outcome too: it is written to its own file and the function still
    // returns true, so callers must look at outcome.ok.
    const char* leaf = outcome.ok ? unit_result_file : unit_failure_file;
    const std::string path = folder + "/" + leaf;
    // The outcome is what a cluster's task leaves: kept through a crash.
    if (!write_whole(path, outcome.ok ? result_text(d.key, outcome) : failure_text(d.key, outcome), true))
        return locked_fail(report_code::file_error, "Could not write %s: %s\n", path.c_str(),
                           std::strerror(errno));
    // The old failure goes only once the result is written, so the folder is not left without an
    // outcome in between.
    if (outcome.ok)
        unlink((folder + "/" + unit_failure_file).c_str());
    return true;
}

// Puts the handler in place for each ending signal. handler_before is a single shared table, so
// only one such object may live at a time: a second would save our own handler as the earlier one.
child_groups_ended_on_signal::child_groups_ended_on_signal()
{
    signals_held held;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    // Blocks other signals on the thread while the handler runs, so that a second one does not
    // start it again midway.
    sigfillset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], nullptr, &handler_before[i]);
        // A signal that was ignored stays ignored, as SIGHUP is under nohup.
        if (handler_before[i].sa_handler != SIG_IGN)
            sigaction(ending_signals[i], &action, nullptr);
    }
}

child_groups_ended_on_signal::~child_groups_ended_on_signal()
{
    signals_held held;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        if (handler_before[i].sa_handler != SIG_IGN)
            sigaction(ending_signals[i], &handler_before[i], nullptr);
}
