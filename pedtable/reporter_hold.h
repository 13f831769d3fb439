#pragma once
// Holds the reporter from ending the program for a scope, so that a failed
// conversion can first take back what it wrote; the flag comes back however
// the scope ends.

#include "support/error_reporter.h"

class reporter_hold {
public:
    reporter_hold() : exiting_(reporter.exiting()) { reporter.exit_off(); }
    ~reporter_hold()
    {
        if (exiting_)
            reporter.exit_on();
    }
    reporter_hold(const reporter_hold&) = delete;
    reporter_hold& operator=(const reporter_hold&) = delete;

    // Whether the reporter would have ended the program.
    bool was_exiting() const { return exiting_; }

private:
    bool exiting_;
};
