#include "linkprep/output_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/ending_signals.h"
#include "support/error_reporter.h"
#include "support/file_lock.h"
#include "support/file_names.h"
#include "support/flat_folder.h"

namespace {

const char folder_prefix[] = ".linkprep-unfinished-";

// The folder that a signal must remove: its parent open, and its name.
// Set while one exists; read only by the handler.
volatile sig_atomic_t cleanup_parent = -1;
char cleanup_leaf[sizeof folder_prefix + 8];

void on_signal(int number)
{
    if (cleanup_parent >= 0)
        remove_flat_folder_at(cleanup_parent, cleanup_leaf);
    _exit(128 + number);
}

// An exclusive lock on the directory of the outputs, waited for.
class directory_lock {
public:
    explicit directory_lock(const std::string& directory)
    {
        fd_ = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            if (const int error = lock_exclusively(fd_, lock_wait::wait)) {
                close(fd_);
                fd_ = -1;
                errno = error;
            }
        }
        if (fd_ < 0)
            reporter.report(report_code::file_error, "Could not lock %s: %s\n",
                            directory.empty() ? "." : directory.c_str(), std::strerror(errno));
    }
    ~directory_lock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    directory_lock(const directory_lock&) = delete;
    directory_lock& operator=(const directory_lock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool exists(const std::string& path, struct stat& st)
{
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

output_staging::output_staging(const std::string& base)
{
    directory_ = base.substr(0, last_component_start(base));
    // The work folder goes where the system will put the outputs, which is
    // up to the last '/' only: there a backslash is part of a name.
    const std::size_t slash = base.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string(".") : base.substr(0, slash + 1);
    parent_ = parent;
    std::string pattern = parent + "/" + folder_prefix + "XXXXXX";
    // The handlers are in place before the folder exists, so no signal
    // can leave it behind.
    catch_ending_signals(on_signal);
    signals_held held;
    if (mkdtemp(pattern.data()) == nullptr) {
        reporter.report(report_code::file_error, "Could not create a work folder in %s: %s\n", parent.c_str(),
                        std::strerror(errno));
        return;
    }
    folder_ = pattern;
    int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::snprintf(cleanup_leaf, sizeof cleanup_leaf, "%s", pattern.c_str() + parent.size() + 1);
    cleanup_parent = parent_fd;
}

output_staging::~output_staging()
{
    leave();
    if (folder_.empty())
        return;
    signals_held held;
    const int parent = cleanup_parent;
    cleanup_parent = -1;
    if (parent >= 0) {
        remove_flat_folder_at(parent, cleanup_leaf);
        close(parent);
    } else {
        // The parent could not be opened: remove it by its path.
        if (DIR* d = opendir(folder_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    unlink(staged(e->d_name).c_str());
            closedir(d);
        }
        rmdir(folder_.c_str());
    }
}

bool output_staging::enter()
{
    saved_cwd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (saved_cwd_ < 0 || chdir(folder_.c_str()) != 0) {
        reporter.report(report_code::file_error, "Could not enter the work folder %s: %s\n", folder_.c_str(),
                        std::strerror(errno));
        leave();
        return false;
    }
    return true;
}

void output_staging::leave()
{
    if (saved_cwd_ < 0)
        return;
    if (fchdir(saved_cwd_) != 0)
        reporter.report(report_code::file_error, "Could not return to the working directory: %s\n",
                        std::strerror(errno));
    close(saved_cwd_);
    saved_cwd_ = -1;
}

// A rename onto a folder, or in a folder that cannot be written, would fail
// half way through the set.
bool output_staging::check_targets(const std::vector<std::string>& leaves) const
{
    const std::string& parent = parent_;
    if (access(parent.c_str(), W_OK) != 0)
        return reporter.fail(report_code::file_error, "Could not write in %s: %s\n", parent.c_str(),
                             std::strerror(errno));
    for (const std::string& leaf : leaves) {
        struct stat st;
        if (!exists(staged(leaf), st))
            continue;
        const std::string to = final_path(leaf);
        if (exists(to, st) && S_ISDIR(st.st_mode))
            return reporter.fail(report_code::file_error, "Could not rename %s to %s: %s\n", staged(leaf).c_str(),
                                 to.c_str(), std::strerror(EISDIR));
    }
    return true;
}

bool output_staging::publish(const std::vector<std::string>& leaves, const std::vector<std::string>& stale,
                             const std::function<bool()>& under_lock)
{
    directory_lock lock(parent_);
    if (!lock.held())
        return false;
    signals_held held;
    if (under_lock && !under_lock())
        return false;
    if (!check_targets(leaves))
        return false;

    // What each rename replaced, kept in the work folder until all are done.
    struct replaced {
        std::string leaf;
        bool had_old;
    };
    std::vector<replaced> done;
    auto put_back = [&] {
        for (auto r = done.rbegin(); r != done.rend(); ++r) {
            const std::string to = final_path(r->leaf);
            if (r->had_old)
                std::rename(staged(r->leaf + ".old").c_str(), to.c_str());
            else
                unlink(to.c_str());
        }
    };
    for (const std::string& leaf : leaves) {
        const std::string from = staged(leaf);
        struct stat st;
        if (!exists(from, st))
            continue;
        const std::string to = final_path(leaf);
        const std::string old = staged(leaf + ".old");
        const bool had_old = exists(to, st);
        // A hard link keeps the old file in place; where there are none, it
        // is moved aside for the moment of the rename.
        if (had_old && link(to.c_str(), old.c_str()) != 0 && std::rename(to.c_str(), old.c_str()) != 0) {
            reporter.report(report_code::file_error, "Could not keep %s while replacing it: %s\n", to.c_str(),
                            std::strerror(errno));
            put_back();
            return false;
        }
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            reporter.report(report_code::file_error, "Could not rename %s to %s: %s\n", from.c_str(), to.c_str(),
                            std::strerror(errno));
            if (had_old)
                unlink(old.c_str());
            put_back();
            return false;
        }
        done.push_back({leaf, had_old});
    }
    for (const std::string& leaf : stale) {
        const std::string to = final_path(leaf);
        struct stat st;
        if (!exists(to, st) || S_ISDIR(st.st_mode))
            continue;
        if (std::rename(to.c_str(), staged(leaf + ".old").c_str()) != 0) {
            reporter.report(report_code::file_error, "Could not remove %s: %s\n", to.c_str(),
                            std::strerror(errno));
            put_back();
            return false;
        }
        // Put back as any replaced file would be; `leaf` itself is not staged.
        done.push_back({leaf, true});
    }
    return true;
}
