// Publishes one set of files, for the tests of the publish unit through a
// real process (with the rename-failure shim preloaded, or signalled).
//
//   publish_set_tool [-r FILE]... [-n FILE=TEXT]... FILE=TEXT...
//
// Each FILE=TEXT is staged with TEXT; -n stages a file that is only
// created; -r removes FILE in the same publish. Exit 0 when published,
// 2 after a message.

#include <cstdio>
#include <cstring>
#include <string>

#include "support/publish_set.h"

int main(int argc, char** argv)
{
    publish_set set("publish-test");
    for (int i = 1; i < argc; ++i) {
        const bool remove = std::strcmp(argv[i], "-r") == 0;
        const bool if_absent = std::strcmp(argv[i], "-n") == 0;
        if ((remove || if_absent) && ++i == argc)
            return 2;
        const std::string arg = argv[i];
        if (remove) {
            set.remove(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string staged = set.stage(arg.substr(0, equals), if_absent);
        std::FILE* out = staged.empty() ? nullptr : std::fopen(staged.c_str(), "wb");
        if (out == nullptr || std::fputs(arg.substr(equals + 1).c_str(), out) < 0 || std::fclose(out) != 0) {
            std::fprintf(stderr, "publish_set_tool: %s\n", set.error().c_str());
            return 2;
        }
    }
    if (!set.publish()) {
        std::fprintf(stderr, "publish_set_tool: %s\n", set.error().c_str());
        return 2;
    }
    return 0;
}
