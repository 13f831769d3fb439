#pragma once
// Sets the reporter up for a stretch of work and puts back what it found,
// however the stretch ends.

#include "support/error_reporter.h"

class reporter_scope {
public:
    struct settings {
        bool exit = true;                                    // a report ends the program
        bool print = true;                                   // a report shows its message
        error_reporter::message_callback callback = nullptr; // standard error when none
    };

    explicit reporter_scope(const settings& wanted, error_reporter& target = reporter);
    ~reporter_scope();
    reporter_scope(const reporter_scope&) = delete;
    reporter_scope& operator=(const reporter_scope&) = delete;

    // Keeps printing and the callback as they are, but a report returns
    // instead of ending the program, so a failure can first take back what
    // it wrote.
    static settings holding_exit(const error_reporter& target = reporter);

    // Whether reports ended the program before this scope.
    bool exited_before() const { return saved_.exit; }

    // Puts the earlier settings back and, when they ended the program on a
    // report, ends it now with the last code, as the held report would have.
    // Returns 0 otherwise.
    int16_t end_as_before();

    // Puts the earlier settings back now, for work after the scope's part
    // that is to be reported as before; the end of the scope then changes
    // nothing more.
    void restore();

private:
    error_reporter& target_;
    settings saved_;
    bool restored_ = false;
};
