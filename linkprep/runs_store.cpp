/*
 * Keeps the working folder of a run under an exclusive lock, held through an open descriptor of
 * the folder itself. open() has to succeed before the rest is used: the methods for the key and
 * the units build their paths from the folder's name and do not check for the lock. A fresh start
 * goes through clear() and then set_plan_key(), while plan_key() tells whose units are already
 * there. The destructor closes the descriptor, and the lock goes with it.
 */
#include "linkprep/runs_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "linkprep/analysis_unit.h"
#include "support/error_reporter.h"
#include "support/file_lock.h"

namespace {

const char plan_file[] = "plan.txt";

} // namespace

runs_store::~runs_store()
{
    if (fd_ >= 0)
        close(fd_);
}

bool runs_store::open()
{
    const std::string& folder = folder_;
    // A run that held the folder may remove it before we get the lock:
    // then the lock is on a folder that is gone, and we start again.
    while (true) {
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            break;
        // Closed on exec, so that a program started by the run does not inherit the descriptor and
        // keep the lock.
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            break;
        // Tried first without waiting, so that the message appears only when there is another run
        // to wait for.
        int error = lock_exclusively(fd_, lock_wait::refuse);
        if (error == EWOULDBLOCK) {
            std::fprintf(stderr, "linkprep: waiting for the other run that uses %s\n", folder.c_str());
            error = lock_exclusively(fd_, lock_wait::wait);
        }
        if (error != 0) {
            // The lock's error is returned, not left in errno, and the report after the loop reads
            // errno.
            errno = error;
            break;
        }
        struct stat held, named;
        // Equal device and inode numbers show that the name still leads to the folder we locked.
        if (fstat(fd_, &held) == 0 && stat(folder.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            // Checked only under the lock, when no other run is changing the folder.
            if (!holds_only_units())
                return close_with_report();
            std::error_code ignored;
            std::filesystem::create_directory(folder + "/units", ignored);
            return true;
        }
        close(fd_);
        fd_ = -1;
    }
    // Saved first, because close may change errno.
    const int error = errno;
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    return reporter.fail(report_code::file_error, "Could not use the folder of the runs %s: %s\n", folder.c_str(),
                         std::strerror(error));
}

// A folder of that name that holds anything else is not ours to clear.
bool runs_store::holds_only_units() const
{
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, failed)) {
        const std::string leaf = entry.path().filename().string();
        // rfind from position 0 is a test for a prefix, so a longer name that starts with run.PAR
        // passes too. Only names are looked at, not contents.
        if (leaf != "units" && leaf != plan_file && leaf.rfind("run.PAR", 0) != 0)
            return false;
    }
    // A folder that cannot be listed counts as holding something else, so open() refuses it.
    return !failed;
}

bool runs_store::close_with_report()
{
    close(fd_);
    fd_ = -1;
    return reporter.fail(report_code::bad_request,
                         "linkprep: %s holds files that are not the units of a run; move them, or name another "
                         "base with --output\n",
                         folder_.c_str());
}

std::string runs_store::unit_folder(int number) const
{
    char leaf[32];
    // Padded to four digits but not limited to them: 7 gives 0007 and 12345 stays 12345.
    std::snprintf(leaf, sizeof leaf, "%04d", number);
    return folder_ + "/units/" + leaf;
}

std::string runs_store::plan_key() const
{
    std::string text;
    if (!read_whole(folder_ + "/" + plan_file, text))
        return {};
    // Drops the line end that set_plan_key adds, so the key reads back as it was given.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool runs_store::clear()
{
    std::error_code failed;
    // The key goes before the units, so that a stop in between does not leave a key that vouches
    // for units already removed.
    std::filesystem::remove(folder_ + "/" + plan_file, failed);
    std::filesystem::remove_all(folder_ + "/units", failed);
    if (!failed)
        std::filesystem::create_directory(folder_ + "/units", failed);
    if (failed)
        return reporter.fail(report_code::file_error, "Could not clear the folder of the runs %s: %s\n",
                             folder_.c_str(), failed.message().c_str());
    return true;
}

bool runs_store::set_plan_key(const std::string& key)
{
    if (!write_whole(folder_ + "/" + plan_file, key + "\n"))
        return reporter.fail(report_code::file_error, "Could not write %s/%s: %s\n", folder_.c_str(), plan_file,
                             std::strerror(errno));
    return true;
}

void runs_store::remove()
{
    if (fd_ < 0)
        return;
    std::error_code ignored;
    // The contents go first, because remove takes a directory only when it is empty.
    std::filesystem::remove_all(folder_ + "/units", ignored);
    std::filesystem::remove(folder_ + "/" + plan_file, ignored);
    std::filesystem::remove(folder_, ignored);
}
