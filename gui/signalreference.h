#ifndef gui_signalreference_h_included
#define gui_signalreference_h_included

#include <cstdint>

#include "html/htmlsignal.h"

// A request's registered reference to the signal interface of the dialog that asked: once the
// dialog goes first the reference holds the null signal and later signals go nowhere.
class SignalReference
{
public:
    explicit SignalReference(HtmlSignalInterface& target) { htmlAttachReference(ref, &target); }
    ~SignalReference() { htmlDetachReference(ref); }
    SignalReference(const SignalReference&) = delete;
    SignalReference& operator=(const SignalReference&) = delete;

    HtmlSignalInterface& get() const { return *ref; }
    // Posts the signal with its parameter.
    void post(int32_t signal, uintptr_t param) const { ref->postSignal(signal, reinterpret_cast<void*>(param)); }

private:
    HtmlSignalReference ref = nullptr;
};

// The failure signal of a request with its own reference to the dialog: while it is not 0, the
// holder's end posts it with parameter 0, so a dialog whose request ended without a handled reply
// (a dropped queue, a reply that does not parse) hears of it. A handled reply clears it.
class FailureSignal
{
public:
    FailureSignal(HtmlSignalInterface& target, int32_t signal_) : ref(target), signal(signal_) {}
    ~FailureSignal()
    {
        if (signal)
            ref.post(signal, 0);
    }

    int32_t value() const { return signal; }
    void clear() { signal = 0; }

private:
    SignalReference ref;
    int32_t signal;
};

#endif
