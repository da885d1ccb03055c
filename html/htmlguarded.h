#ifndef html_htmlguarded_h_included
#define html_htmlguarded_h_included

#include "plib/perror.h"

// Runs one delivery to a receiver's handler. A PError it raises goes to the error hook and passes
// on unless the hook absorbs it. True when the handler returned without an error.
template<class Call, class Hook>
bool htmlDeliverGuarded(Call&& call, Hook&& absorb)
{
    try {
        call();
        return true;
    } catch (PError& err) {
        if (!absorb(err))
            throw;
        return false;
    }
}

#endif
