#include "pedtable/table_target.h"

#include "support/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file(int fd, const std::string& name)
{
    struct stat open_file {};
    struct stat named {};
    return fstat(fd, &open_file) == 0 && ::stat(name.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

// The folder of `name` as given, or "." for the current one.
std::string folder_of(const std::string& name)
{
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
}

} // namespace

table_target::~table_target()
{
    if (fd_ >= 0)
        ::close(fd_);
}

table_target::status table_target::open(const std::string& name)
{
    // A link is followed: the table it names is replaced, not the link.
    const publish_target target = resolve_target(name);
    name_ = target.file;
    if (target.in_place)
        return status::not_regular;
    // Another run may replace the file between the open and the lock; then
    // the lock is on a file that is no longer the table, and it is tried again.
    for (;;) {
        fd_ = ::open(name_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0 && errno == ENOENT) {
            created_ = true;
            // Where no file can be made, none will be at the end either.
            return ::access(folder_of(name_).c_str(), W_OK | X_OK) == 0 ? status::opened : status::cannot_open;
        }
        if (fd_ < 0)
            return status::cannot_open;
        if (const int error = lock_exclusively(fd_, lock_wait::refuse)) {
            ::close(fd_);
            fd_ = -1;
            errno = error;
            return error == EWOULDBLOCK ? status::locked : status::cannot_open;
        }
        if (same_file(fd_, name_))
            return status::opened;
        ::close(fd_);
        fd_ = -1;
    }
}

std::FILE* table_target::read_stream() const
{
    if (fd_ < 0)
        return std::fopen("/dev/null", "rb");
    int fd = ::dup(fd_);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

std::FILE* table_target::begin()
{
    std::FILE* stream = nullptr;
    const std::string staged = set_.stage(name_, created_);
    if (!staged.empty()) {
        stream = std::fopen(staged.c_str(), "w+b");
    } else if (fd_ >= 0 && (set_.error_number() == EACCES || set_.error_number() == EPERM)) {
        // A folder that takes no new file: the table is written where it is.
        in_place_ = true;
        const int fd = ::dup(fd_);
        stream = fd >= 0 ? ::fdopen(fd, "r+b") : nullptr;
        if (stream == nullptr && fd >= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
    } else {
        errno = set_.error_number();
        return nullptr;
    }
    if (stream == nullptr)
        return nullptr;
    std::rewind(stream);
    // Records go out in large blocks. The C library takes the size only
    // with a buffer, which must outlive the stream: the caller closes the
    // stream before this object goes.
    std::setvbuf(stream, buffer_.data(), _IOFBF, buffer_.size());
    return stream;
}

bool table_target::commit(std::FILE* stream)
{
    // No fsync: it would cost more than the whole conversion, and a rename
    // over an existing file already orders its data first on the common
    // file systems; a kill or a failure cannot tear the table either way.
    if (std::fflush(stream) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (in_place_)
        return true;
    if (set_.publish())
        return true;
    forestalled_ = created_ && set_.error_number() == EEXIST;
    error_ = set_.error();
    return false;
}
