/*
 * Ties the ending signals to a lock-free list of file paths, which the handler walks to unlink
 * what is still live before it exits. Normal code pushes a path and later clears its live flag, so
 * the handler never meets a half-built or freed node. A separate scope guard blocks signals and
 * then puts the earlier mask back.
 */
#include "support/ending_signals.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// A list that only grows, so that the handler can walk it at any moment:
// a node is pushed whole, and a forgotten one only stops being live.
struct registered_file {
    std::atomic<bool> live{true};
    registered_file* next = nullptr;
    std::unique_ptr<char[]> path;
};
std::atomic<registered_file*> registered{nullptr};

// _exit skips exit handlers and stream flushing, which are not allowed in a signal handler;
// SIGINT, number 2, ends with status 130.
extern "C" void remove_registered_and_exit(int signal_number)
{
    for (registered_file* f = registered.load(); f != nullptr; f = f->next)
        if (f->live.load())
            ::unlink(f->path.get());
    ::_exit(128 + signal_number);
}

sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : ending_signals)
        sigaddset(&set, s);
    return set;
}

} // namespace

void catch_ending_signals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = ending_set();
    for (int s : ending_signals) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
}

void remove_on_ending_signal(const std::string& path)
{
    auto* file = new registered_file;
    file->path = std::make_unique<char[]>(path.size() + 1);
    std::memcpy(file->path.get(), path.c_str(), path.size() + 1);
    file->next = registered.load();
    // A failed exchange writes the current head into file->next, so the empty body simply tries
    // again.
    while (!registered.compare_exchange_weak(file->next, file)) {
    }
}

void keep_on_ending_signal(const std::string& path)
{
    // Goes through the whole list, since a path registered twice has two live nodes.
    for (registered_file* f = registered.load(); f != nullptr; f = f->next)
        if (f->live.load() && path == f->path.get())
            f->live.store(false);
}

void end_on_signals_removing_registered()
{
    catch_ending_signals(remove_registered_and_exit);
}

signals_held::signals_held(which held)
{
    sigset_t set = ending_set();
    if (held == which::all)
        sigfillset(&set);
    sigprocmask(SIG_BLOCK, &set, &before_);
}

signals_held::~signals_held()
{
    // Restoring the saved mask, rather than unblocking, lets holds nest; a signal that arrived
    // meanwhile is delivered now.
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}
