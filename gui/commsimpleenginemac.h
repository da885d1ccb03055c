#ifndef gui_commsimpleenginemac_h_included
#define gui_commsimpleenginemac_h_included

#include <set>

#include "gui/messenger.h"
#include "gui/simplesignal.h"

// The platform engine of the SimpleSignal receivers: each queued signal travels to the main run
// loop through the messenger; timers are run-loop timers of the main run loop on its clock.
// One per process, owned by the application module; main thread except post.
class _CommSimpleEngineMac : public SimpleSignalEngine, public MessageClient
{
public:
    static constexpr uint32_t signMessage = 0x5369676E; // 'Sign'

    _CommSimpleEngineMac() = default;
    // Frees the signals still queued and stops the timers it armed.
    ~_CommSimpleEngineMac() override;

    bool onSignalError(SimpleSignal* receiver, PError& err, int32_t id, void* data) override;
    bool onDialogSignalError(SimpleSignal* receiver, PError& err, Dialog* child, int32_t code) override;
    bool onTimerSignalError(SimpleSignal* receiver, PError& err, Timer* timer) override;
    bool onMenuSignalError(SimpleSignal* receiver, PError& err, HtmlMenu* menu) override;
    bool post(SimpleSignalImpl* signal) override;
    bool startTimer(HtmlTimer* timer, uint32_t intervalMs) override;
    bool stopTimer(HtmlTimer* timer) override;
    bool isTimerRunning(HtmlTimer* timer) const override;

    void handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

private:
    std::mutex queuedMutex;
    std::set<SimpleSignalImpl*> queued;
};

#endif
