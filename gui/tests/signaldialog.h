#ifndef gui_tests_signaldialog_h_included
#define gui_tests_signaldialog_h_included

#include <cstdint>
#include <utility>
#include <vector>

#include "gui/dialog.h"

// An open dialog of a given id that records the signals it receives.
class SignalDialog : public SimpleDialog
{
public:
    explicit SignalDialog(int32_t dialogId) : SimpleDialog(nullptr, "TEST", dialogId) {}
    bool ProcessSignal(int32_t id, void* data) override
    {
        signals.push_back({id, reinterpret_cast<uintptr_t>(data)});
        return true;
    }
    std::vector<std::pair<int32_t, uintptr_t>> signals;
};

#endif
