/*
 * Swaps a reporter's three settings for the length of a scope: the constructor saves what it finds
 * and applies the wanted ones, and restore, called by hand or by the destructor, puts them back
 * once.
 */
#include "support/reporter_scope.h"

reporter_scope::reporter_scope(const settings& wanted, error_reporter& target)
    : target_(target), saved_{target.exiting(), target.printing(), target.callback()}
{
    wanted.exit ? target_.exit_on() : target_.exit_off();
    wanted.print ? target_.print_on() : target_.print_off();
    target_.set_callback(wanted.callback);
}

reporter_scope::~reporter_scope()
{
    restore();
}

reporter_scope::settings reporter_scope::holding_exit(const error_reporter& target)
{
    return settings{false, target.printing(), target.callback()};
}

void reporter_scope::restore()
{
    if (restored_)
        return;
    // Set first, so that a later call, the destructor's included, changes nothing.
    restored_ = true;
    saved_.exit ? target_.exit_on() : target_.exit_off();
    saved_.print ? target_.print_on() : target_.print_off();
    target_.set_callback(saved_.callback);
}

int16_t reporter_scope::end_as_before()
{
    restore();
    if (saved_.exit)
        error_reporter::end_program(target_.last_code());
    return 0;
}
