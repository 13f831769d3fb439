#include "support/fifo_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::FILE* open_fifo_for_appending(const char* name)
{
    const int fd = ::open(name, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Writes wait for the reader from here on, as on any pipe.
    std::FILE* stream = ::fcntl(fd, F_SETFL, O_APPEND) == 0 ? ::fdopen(fd, "a") : nullptr;
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}
