#ifndef gui_tests_signalrecorder_h_included
#define gui_tests_signalrecorder_h_included

#include <cstdint>
#include <utility>
#include <vector>

#include "html/htmlsignal.h"

// The signals a request posts to the dialog that asked, as they are posted.
class SignalRecorder : public HtmlSignalInterface
{
public:
    bool postSignal(int32_t id, void* data) override
    {
        signals.push_back({id, reinterpret_cast<uintptr_t>(data)});
        return true;
    }
    void postMessage(HtmlSignalMessage**) override {}
    void postDialogSignal(HtmlDialog*, int32_t) override {}
    void postTimerSignal(HtmlTimer*) override {}
    void postMenuSignal(HtmlMenu*) override {}

    std::vector<std::pair<int32_t, uintptr_t>> signals;
};

#endif
