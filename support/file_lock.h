#pragma once
// Exclusive locks on open files, held until the descriptor is closed. Kept
// apart from file_handle, whose name the system's <fcntl.h> also uses.

enum class lock_wait { wait, refuse };

// Takes an exclusive lock on the open file `fd`. With lock_wait::wait it
// waits for other holders; with lock_wait::refuse it fails at once when the
// file is locked. 0 when the lock is held, else the system's error number
// (EWOULDBLOCK for a file that another holds).
int lock_exclusively(int fd, lock_wait how);
