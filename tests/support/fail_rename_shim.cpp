// A preloaded library that makes one rename or link of a program fail, or
// sends the program a signal just before it, for tests of how a set of
// outputs is put in place and put back.
//
//   LD_PRELOAD=.../libfail_rename_shim.so
//   FAIL_RENAME_AT=N[,N...]  the Nth call of rename(), renameat(),
//                            renameat2(), link() or linkat(), counted from 1
//                            (several numbers: each of those calls)
//   FAIL_RENAME_ERRNO=E      the error number it fails with (default EIO)
//   FAIL_RENAME_SIGNAL=S     instead of failing, the call is made after the
//                            signal S (a number) is sent to the process;
//                            empty, the call fails

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

std::atomic<long> calls{0};

// True when this call is to fail; sends the signal instead when one is set.
bool fails_now()
{
    const char* at = getenv("FAIL_RENAME_AT");
    if (at == nullptr)
        return false;
    const long call = ++calls;
    bool listed = false;
    for (char* next = nullptr; *at != '\0' && !listed; at = *next == ',' ? next + 1 : next)
        listed = strtol(at, &next, 10) == call;
    if (!listed)
        return false;
    if (const char* signal = getenv("FAIL_RENAME_SIGNAL"); signal != nullptr && *signal != '\0') {
        kill(getpid(), atoi(signal));
        return false;
    }
    const char* error = getenv("FAIL_RENAME_ERRNO");
    errno = error != nullptr ? atoi(error) : EIO;
    return true;
}

template <class F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    return fails_now() ? -1 : real<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    return fails_now() ? -1
                       : real<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    return fails_now() ? -1
                       : real<int (*)(int, const char*, int, const char*, unsigned)>(
                             "renameat2")(from_dir, from, to_dir, to, flags);
}

extern "C" int link(const char* from, const char* to)
{
    return fails_now() ? -1 : real<int (*)(const char*, const char*)>("link")(from, to);
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags)
{
    return fails_now() ? -1
                       : real<int (*)(int, const char*, int, const char*, int)>("linkat")(from_dir, from, to_dir,
                                                                                          to, flags);
}
