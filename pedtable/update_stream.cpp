/*
 * Gets a descriptor first and wraps it in a stream afterwards: O_EXCL lets the system settle in
 * one step whether the file is new.
 */
#include "pedtable/update_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::FILE* open_for_update(const std::string& name, bool& created)
{
    created = false;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        created = true;
    else if (errno == EEXIST)
        fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "r+b");
    if (stream == nullptr) {
        ::close(fd);
        // Only a file made by this call is removed again.
        if (created)
            ::unlink(name.c_str());
        created = false;
    }
    return stream;
}
