/*
 * Routes the ending signals to one handler and blocks signals while a signals_held object lives.
 */
#include "support/ending_signals.h"

namespace {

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
        // The first call only reads the current action.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
}

signals_held::signals_held(which held)
{
    sigset_t set = ending_set();
    if (held == which::all)
        sigfillset(&set);
    // Adds to the mask and saves the earlier one, so that nested holds unwind in order.
    sigprocmask(SIG_BLOCK, &set, &before_);
}

signals_held::~signals_held()
{
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}
