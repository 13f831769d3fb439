#include "pedtable/table_replacement.h"

#include "support/ending_signals.h"
#include "support/file_lock.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a signal must remove: fixed buffers, so that the handler only reads
// memory and calls unlink and _exit.
struct leftovers {
    std::array<char, 4096> temporary{};
    std::array<char, 4096> created{};
};
leftovers unfinished;

void remember(std::array<char, 4096>& slot, const std::string& path)
{
    slot[0] = '\0';
    if (path.size() < slot.size())
        std::memcpy(slot.data(), path.c_str(), path.size() + 1);
}

extern "C" void remove_unfinished_and_exit(int signal_number)
{
    if (unfinished.temporary[0] != '\0')
        ::unlink(unfinished.temporary.data());
    if (unfinished.created[0] != '\0')
        ::unlink(unfinished.created.data());
    ::_exit(128 + signal_number);
}

bool same_file(int fd, const std::string& name)
{
    struct stat open_file {};
    struct stat named {};
    return fstat(fd, &open_file) == 0 && ::stat(name.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

// The folder of `name` as given, with its last "/"; empty for the current one.
std::string folder_of(const std::string& name)
{
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

} // namespace

table_replacement::~table_replacement()
{
    discard();
    if (fd_ >= 0)
        ::close(fd_);
}

table_replacement::status table_replacement::open(const std::string& name)
{
    catch_ending_signals(remove_unfinished_and_exit);
    // A link is followed: the table it names is replaced, not the link.
    std::array<char, 4096> resolved{};
    struct stat link {};
    name_ = name;
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(name.c_str(), resolved.data()))
        name_ = resolved.data();
    // Another run may replace the file between the open and the lock; then
    // the lock is on a file that is no longer the table, and it is tried again.
    for (;;) {
        {
            signals_held held;
            fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            created_ = fd_ >= 0;
            if (created_)
                remember(unfinished.created, name_);
        }
        if (fd_ < 0 && errno == EEXIST)
            fd_ = ::open(name_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            return status::cannot_open;
        if (const int error = lock_exclusively(fd_, lock_wait::refuse)) {
            ::close(fd_);
            fd_ = -1;
            // A file this run created but another locked first is that run's now.
            created_ = false;
            discard();
            errno = error;
            return error == EWOULDBLOCK ? status::locked : status::cannot_open;
        }
        if (same_file(fd_, name_))
            return status::opened;
        ::close(fd_);
        fd_ = -1;
        discard();
    }
}

std::FILE* table_replacement::read_stream() const
{
    int fd = ::dup(fd_);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

std::FILE* table_replacement::begin()
{
    std::string pattern = folder_of(name_) + "." + name_.substr(folder_of(name_).size()) + ".pedtable-XXXXXX";
    int fd = -1;
    {
        signals_held held;
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            temporary_ = pattern;
            remember(unfinished.temporary, temporary_);
        }
    }
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // A folder that takes no new file: the table is written where it is.
        in_place_ = true;
        fd = ::dup(fd_);
    }
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, in_place_ ? "r+b" : "w+b");
    if (stream == nullptr) {
        int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::rewind(stream);
    // Records go out in large blocks. The C library takes the size only
    // with a buffer, which must outlive the stream: the caller closes the
    // stream before this object goes.
    std::setvbuf(stream, buffer_.data(), _IOFBF, buffer_.size());
    return stream;
}

bool table_replacement::commit(std::FILE* stream)
{
    // No fsync: it would cost more than the whole conversion, and a rename
    // over an existing file already orders its data first on the common
    // file systems; a kill or a failure cannot tear the table either way.
    if (std::fflush(stream) != 0)
        return false;
    if (in_place_) {
        committed_ = true;
        signals_held held;
        remember(unfinished.created, "");
        return true;
    }
    struct stat table {};
    if (fstat(fd_, &table) != 0 || ::fchmod(fileno(stream), table.st_mode & 07777) != 0)
        return false;
    signals_held held;
    if (::rename(temporary_.c_str(), name_.c_str()) != 0)
        return false;
    committed_ = true;
    temporary_.clear();
    remember(unfinished.temporary, "");
    remember(unfinished.created, "");
    return true;
}

void table_replacement::discard()
{
    if (committed_)
        return;
    signals_held held;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    if (created_)
        ::unlink(name_.c_str());
    created_ = false;
    remember(unfinished.temporary, "");
    remember(unfinished.created, "");
}
