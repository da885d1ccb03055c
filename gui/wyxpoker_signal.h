#ifndef gui_wyxpoker_signal_h_included
#define gui_wyxpoker_signal_h_included

#include "gui/dialog.h"
#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"

// The module's own receiver: destroys the orphan dialogs handed to it (plain signal 0).
class AppModule::_SimpleSignalStub : public SimpleSignal
{
public:
    explicit _SimpleSignalStub(AppModule& module_) : module(module_) {}
    const char* className() const override { return "AppModule"; }
    bool ProcessSignal(int32_t id, void* data) override
    {
        if (id != 0)
            return false;
        Dialog* dialog = static_cast<Dialog*>(data);
        if (dialog && module.isDialogAlive(dialog)) {
            std::unique_ptr<Dialog> owned(dialog);
            module.destroyDialog(dialog);
        }
        return true;
    }
    bool ProcessTimerSignal(Timer* timer) override { return module.onModuleTimer(timer); }

private:
    AppModule& module;
};

#endif
