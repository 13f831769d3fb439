#pragma once
// The signals after which a run removes what it left unfinished and ends
// with 128 plus the signal's number, and a hold on signals for the steps
// that must never be cut in two.

#include <signal.h>

#include <string>

inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Sends the ending signals to `handler`, which runs with the others held.
// A signal that the caller ignores stays ignored, as under nohup.
void catch_ending_signals(void (*handler)(int));

// Files that an ending signal removes before the run ends: outputs staged
// beside their targets and not yet published. The handler only walks a
// list that is never freed and calls unlink, which any moment allows.
void remove_on_ending_signal(const std::string& path);
// Forgets a registered file, once published or removed.
void keep_on_ending_signal(const std::string& path);
// Catches the ending signals with a handler that removes the registered
// files and ends the program with 128 plus the signal's number.
void end_on_signals_removing_registered();

// Holds signals off for a scope: the ending ones, or every one that can be
// held (for a write that a stop signal must not split either).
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
