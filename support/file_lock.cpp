/*
 * Takes an exclusive flock() lock, starting again whenever a signal interrupts the call (EINTR).
 */
#include "support/file_lock.h"

#include <sys/file.h>

#include <cerrno>

int lock_exclusively(int fd, lock_wait how)
{
    const int operation = LOCK_EX | (how == lock_wait::refuse ? LOCK_NB : 0);
    for (;;) {
        if (::flock(fd, operation) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}
