#include "hetlod/staged_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/ending_signals.h"

bool is_special_file(const std::string& target)
{
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string stage_beside(const std::string& target, std::string& error)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Named so that one left by a kill is plainly a leftover.
    std::string name = folder + "." + base + ".hetlod-unfinished-XXXXXX";
    int fd = -1;
    {
        // Made and registered at once: an interrupt removes it, never leaves it.
        signals_held held;
        fd = ::mkstemp(name.data());
        if (fd >= 0)
            remove_on_ending_signal(name);
    }
    if (fd < 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return {};
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return name;
}
