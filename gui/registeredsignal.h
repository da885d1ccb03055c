#ifndef gui_registeredsignal_h_included
#define gui_registeredsignal_h_included

#include "html/htmlsignal.h"

// A request session's reference to its caller's signal interface, registered with the receiver for
// the session's life: a receiver that goes first leaves the null signal behind, and later signals
// go nowhere. Main thread only.
class RegisteredSignal
{
public:
    explicit RegisteredSignal(HtmlSignalInterface& receiver) { htmlAttachReference(ref, &receiver); }
    ~RegisteredSignal() { htmlDetachReference(ref); }
    RegisteredSignal(const RegisteredSignal&) = delete;
    RegisteredSignal& operator=(const RegisteredSignal&) = delete;

    HtmlSignalInterface& get() const { return *ref; }

private:
    HtmlSignalReference ref = nullptr;
};

#endif
