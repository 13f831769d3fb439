/*
 * Empties a folder through raw directory reads into a stack buffer, then removes it, working
 * relative to open descriptors throughout. A subfolder is not unlinked, so the final removal then
 * fails and the folder stays.
 */
#include "support/flat_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

void remove_flat_folder_at(int parent, const char* leaf)
{
    int folder = openat(parent, leaf, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        char entries[4096];
        long got;
        // Each call fills the buffer with whole records; 0 at the end or a negative error stops
        // the loop.
        while ((got = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
            for (long at = 0; at < got;) {
                struct entry {
                    ino64_t inode;
                    off64_t next;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto* e = reinterpret_cast<const entry*>(entries + at);
                if (std::strcmp(e->name, ".") != 0 && std::strcmp(e->name, "..") != 0)
                    unlinkat(folder, e->name, 0);
                // Records vary in size with their names, so each one's own length leads to the
                // next.
                at += e->length;
            }
        }
        close(folder);
    }
    unlinkat(parent, leaf, AT_REMOVEDIR);
}
