#pragma once
// The signals after which a run removes what it left unfinished and ends
// with 128 plus the signal's number, and a hold on signals for the steps
// that must never be cut in two.

#include <signal.h>

inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Sends the ending signals to `handler`, which runs with the others held.
// A signal that the caller ignores stays ignored, as under nohup.
void catch_ending_signals(void (*handler)(int));

// What an ending signal must remove before the program ends: a function
// that only makes system calls that are safe in a signal handler. Up to
// eight are kept; they run in the reverse order of their adding. The first
// call also catches the ending signals with the one handler that runs them
// and ends the program with 128 plus the signal's number.
using leftover_remover = void (*)();
void remove_on_ending_signal(leftover_remover remover);
void forget_remover(leftover_remover remover);
// Runs every remover now, for a program that is about to end by a road
// that no destructor takes (a library's exit handler).
void remove_leftovers();

// Holds signals off for a scope, in the calling thread: the ending ones, or
// every one that can be held (for a write that a stop signal must not split
// either).
class signals_held {
public:
    enum class which { ending, all };
    explicit signals_held(which held = which::ending);
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t before_;
};

// A step that an ending signal must not cut: meanwhile such a signal, in
// whichever thread it arrives, is only noted. The step asks noted() when it
// can still undo itself; a signal noted and not taken is acted on when the
// scope ends. Holds the ending signals in this thread as well.
class ending_deferred {
public:
    ending_deferred();
    ~ending_deferred();
    ending_deferred(const ending_deferred&) = delete;
    ending_deferred& operator=(const ending_deferred&) = delete;

    // The number of the first ending signal since the scope began, or 0.
    int noted() const;
    // Lets a noted or pending signal go unheeded: the step is past undoing,
    // and the program ends as the step's outcome says.
    void let_go();

private:
    signals_held held_;
};
