#ifndef rovazuz2a_commcallbackguard_h_included
#define rovazuz2a_commcallbackguard_h_included

#include "plib/perror.h"
#include "plib/plog.h"

// Runs one application callback of a pool: what it throws is logged as "<owner>: exception in
// <name>() caught: <text>" for a PError and "<owner>: unknown exception in <name>() caught" for
// anything else, and processing goes on. False when the callback threw.
template <class F>
bool commCallbackGuarded(const char* owner, const char* name, F&& call)
{
    try {
        call();
        return true;
    } catch (const PError& e) {
        PLog("%s: exception in %s() caught: %s", owner, name, e.message());
    } catch (...) {
        PLog("%s: unknown exception in %s() caught", owner, name);
    }
    return false;
}

#endif
