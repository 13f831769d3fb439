#include "support/ending_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace {

sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : ending_signals)
        sigaddset(&set, s);
    return set;
}

constexpr int max_removers = 8;
std::atomic<leftover_remover> removers[max_removers];
std::atomic<int> deferring{0};
volatile sig_atomic_t noted_signal = 0;

void run_removers()
{
    for (int i = max_removers; i-- > 0;)
        if (leftover_remover r = removers[i].load())
            r();
}

void on_ending_signal(int number)
{
    if (deferring.load() > 0) {
        if (noted_signal == 0)
            noted_signal = number;
        return;
    }
    run_removers();
    _exit(128 + number);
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

void remove_on_ending_signal(leftover_remover remover)
{
    catch_ending_signals(on_ending_signal);
    for (auto& slot : removers) {
        leftover_remover none = nullptr;
        if (slot.load() == remover || slot.compare_exchange_strong(none, remover))
            return;
    }
}

void forget_remover(leftover_remover remover)
{
    for (auto& slot : removers) {
        leftover_remover expected = remover;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

void remove_leftovers()
{
    signals_held held;
    run_removers();
}

signals_held::signals_held(which held)
{
    sigset_t set = ending_set();
    if (held == which::all)
        sigfillset(&set);
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

signals_held::~signals_held()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

ending_deferred::ending_deferred()
{
    if (deferring++ == 0)
        noted_signal = 0;
}

ending_deferred::~ending_deferred()
{
    if (--deferring == 0 && noted_signal != 0) {
        const int number = noted_signal;
        noted_signal = 0;
        // Acted on as the handler would have.
        run_removers();
        _exit(128 + number);
    }
}

int ending_deferred::noted() const
{
    if (noted_signal != 0)
        return noted_signal;
    // One held in this thread is pending, not yet noted.
    sigset_t pending;
    sigpending(&pending);
    for (int s : ending_signals)
        if (sigismember(&pending, s))
            return s;
    return 0;
}

void ending_deferred::let_go()
{
    noted_signal = 0;
    const sigset_t set = ending_set();
    const timespec now{};
    while (sigtimedwait(&set, nullptr, &now) > 0) {
    }
}
