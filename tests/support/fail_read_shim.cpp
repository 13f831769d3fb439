// A preloaded library that makes reading one named file fail, for tests of
// how the programs meet a read error. Writing the file is left alone.
//
//   LD_PRELOAD=.../libfail_read_shim.so
//   FAIL_READ_FILE=NAME      the file: a stream opened for reading under a
//                            path equal to NAME, or whose last component
//                            is NAME
//   FAIL_READ_AFTER=N        bytes read normally before the failure
//                            (default 0); counted by position, so reading
//                            the file again from its start fails again
//   FAIL_READ_ERRNO=E        the error number given (default EIO)
//
// The stdio functions read through a hidden alias of read() inside the C
// library, which no preloaded read() can replace. So the stream itself is
// replaced: fopen() of the file gives a stream of fopencookie() whose read
// function fails at the position, over the real file's descriptor. The
// stream keeps that descriptor as its fileno(), so fstat(), locks and
// writes through the descriptor reach the real file. Every other fopen() is
// passed through.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct failing_file {
    bool in_use;
    int fd;
    long long fail_at;
    int error_number;
};

// Kept without the heap: a program that ends without closing its files
// must not show a leak of the shim's own.
failing_file open_files[16];

ssize_t failing_read(void* cookie, char* buffer, size_t size)
{
    auto* f = static_cast<failing_file*>(cookie);
    off_t position = lseek(f->fd, 0, SEEK_CUR);
    if (position < 0)
        return -1;
    if (position >= f->fail_at) {
        errno = f->error_number;
        return -1;
    }
    if (static_cast<long long>(size) > f->fail_at - position)
        size = static_cast<size_t>(f->fail_at - position);
    return read(f->fd, buffer, size);
}

int failing_seek(void* cookie, off64_t* offset, int whence)
{
    auto* f = static_cast<failing_file*>(cookie);
    off_t to = lseek(f->fd, static_cast<off_t>(*offset), whence);
    if (to < 0)
        return -1;
    *offset = to;
    return 0;
}

ssize_t passing_write(void* cookie, const char* buffer, size_t size)
{
    auto* f = static_cast<failing_file*>(cookie);
    return write(f->fd, buffer, size);
}

int failing_close(void* cookie)
{
    auto* f = static_cast<failing_file*>(cookie);
    int result = close(f->fd);
    f->in_use = false;
    return result;
}

int is_the_file(const char* path)
{
    const char* name = getenv("FAIL_READ_FILE");
    if (name == nullptr || *name == '\0' || path == nullptr)
        return 0;
    if (strcmp(path, name) == 0)
        return 1;
    const char* last = strrchr(path, '/');
    return last != nullptr && strcmp(last + 1, name) == 0;
}

// The open(2) flags of an fopen() mode; -1 for a mode it does not know.
int open_flags(const char* mode)
{
    const bool both = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return both ? O_RDWR : O_RDONLY;
    case 'w':
        return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

FILE* open_failing(const char* path, const char* mode)
{
    const int flags = open_flags(mode);
    if (flags < 0)
        return nullptr;
    failing_file* f = nullptr;
    for (failing_file& slot : open_files)
        if (!slot.in_use && f == nullptr)
            f = &slot;
    if (f == nullptr)
        return nullptr;
    const char* after = getenv("FAIL_READ_AFTER");
    const char* error_number = getenv("FAIL_READ_ERRNO");
    f->fail_at = after != nullptr ? atoll(after) : 0;
    f->error_number = error_number != nullptr ? atoi(error_number) : EIO;
    f->fd = open(path, flags | O_CLOEXEC, 0666);
    if (f->fd < 0)
        return nullptr;
    cookie_io_functions_t io = {failing_read, passing_write, failing_seek, failing_close};
    FILE* stream = fopencookie(f, mode, io);
    if (stream == nullptr) {
        close(f->fd);
        return nullptr;
    }
    f->in_use = true;
    stream->_fileno = f->fd;
    return stream;
}

using fopen_function = FILE* (*)(const char*, const char*);

FILE* open_with(const char* symbol, const char* path, const char* mode)
{
    if (is_the_file(path)) {
        int saved = errno;
        FILE* stream = open_failing(path, mode);
        if (stream != nullptr)
            return stream;
        errno = saved;
    }
    auto real = reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, symbol));
    return real(path, mode);
}

} // namespace

extern "C" FILE* fopen(const char* path, const char* mode)
{
    return open_with("fopen", path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode)
{
    return open_with("fopen64", path, mode);
}
