#ifndef gui_wyxpoker_signal_h_included
#define gui_wyxpoker_signal_h_included

#include "gui/dialog.h"
#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"

// The module's own receiver: destroys the orphan dialogs handed to it (plain signal 0).
class AppModule::_SimpleSignalStub : public SimpleSignal
{
public:
    static constexpr int32_t closeAllTablesSignal = 5;

    explicit _SimpleSignalStub(AppModule& module_) : module(module_) {}
    const char* className() const override { return "AppModule"; }
    bool ProcessSignal(int32_t id, void* data) override
    {
        if (id == closeAllTablesSignal) {
            module.closeAllTables();
            return true;
        }
        if (id != 0)
            return false;
        Dialog* dialog = static_cast<Dialog*>(data);
        if (dialog && module.isDialogAlive(dialog)) {
            std::unique_ptr<Dialog> owned(dialog);
            module.destroyDialog(dialog);
        }
        return true;
    }
    // The exit and upgrade dialogs answer here; the others are destroyed.
    bool ProcessDialogSignal(Dialog* child, int32_t code) override { return module.onExitDialogAnswer(child, code); }
    bool ProcessTimerSignal(Timer* timer) override { return module.onModuleTimer(timer); }

private:
    AppModule& module;
};

#endif
