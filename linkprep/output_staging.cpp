#include "linkprep/output_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/error_reporter.h"
#include "support/file_names.h"

output_staging::output_staging(const std::string& base)
{
    directory_ = base.substr(0, last_component_start(base));
    std::string pattern = (directory_.empty() ? std::string("./") : directory_) + ".linkprep-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        reporter.report(report_code::file_error, "Could not create a work folder in %s: %s\n",
                        directory_.empty() ? "." : directory_.c_str(), std::strerror(errno));
        return;
    }
    folder_ = pattern;
}

output_staging::~output_staging()
{
    leave();
    if (folder_.empty())
        return;
    if (DIR* d = opendir(folder_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink(staged(e->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(folder_.c_str());
}

bool output_staging::enter()
{
    saved_cwd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (saved_cwd_ < 0 || chdir(folder_.c_str()) != 0) {
        reporter.report(report_code::file_error, "Could not enter the work folder %s: %s\n", folder_.c_str(), std::strerror(errno));
        leave();
        return false;
    }
    return true;
}

void output_staging::leave()
{
    if (saved_cwd_ < 0)
        return;
    if (fchdir(saved_cwd_) != 0)
        reporter.report(report_code::file_error, "Could not return to the working directory: %s\n", std::strerror(errno));
    close(saved_cwd_);
    saved_cwd_ = -1;
}

bool output_staging::publish(const std::vector<std::string>& leaves)
{
    for (const std::string& leaf : leaves) {
        std::string from = staged(leaf);
        struct stat st;
        if (stat(from.c_str(), &st) != 0)
            continue;
        std::string to = final_path(leaf);
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            reporter.report(report_code::file_error, "Could not rename %s to %s: %s\n", from.c_str(), to.c_str(),
                            std::strerror(errno));
            return false;
        }
    }
    return true;
}
