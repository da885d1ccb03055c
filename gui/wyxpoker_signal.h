#ifndef gui_wyxpoker_signal_h_included
#define gui_wyxpoker_signal_h_included

#include <vector>

#include "gui/dialog.h"
#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"

// The module's own receiver ("AppModule"): its messages, the answers of its dialogs and its timers
// go to the module; menus are not its business.
class AppModule::_SimpleSignalStub : public SimpleSignal
{
public:
    explicit _SimpleSignalStub(AppModule& module_) : module(module_) {}
    const char* className() const override { return "AppModule"; }
    bool ProcessSignal(int32_t id, void* data) override { return module.onModuleSignal(id, data); }
    bool ProcessMessage(HtmlSignalMessage* msg) override { return msg && module.onModuleMessage(*msg); }
    bool ProcessDialogSignal(Dialog* child, int32_t code) override { return module.onModuleDialogAnswer(child, code); }
    bool ProcessTimerSignal(Timer* timer) override { return module.onModuleTimer(timer); }

private:
    AppModule& module;
};

// Message 3: the connections a reconnect leaves alone.
class ReconnectKeepMessage : public HtmlSignalMessage
{
public:
    explicit ReconnectKeepMessage(std::vector<const CommClientConnection*> keep_)
        : HtmlSignalMessage(AppModule::moduleMessageReconnect), keep(std::move(keep_))
    {
    }
    // Ended by null.
    std::vector<const CommClientConnection*> keep;
};

// Message 4: the connections phase 1 took down.
class ReconnectEntriesMessage : public HtmlSignalMessage
{
public:
    explicit ReconnectEntriesMessage(std::vector<AppModule::ReconnectEntry> entries_)
        : HtmlSignalMessage(AppModule::moduleMessageReconnectAgain), entries(std::move(entries_))
    {
    }
    std::vector<AppModule::ReconnectEntry> entries;
};

#endif
