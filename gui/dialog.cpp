#include "gui/dialog.h"

#include <strings.h>

#include <algorithm>

#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"

Dialog::Dialog(HtmlSignalInterface* owner_, int32_t dialogId_) : HtmlDialog(owner_), dialogId(dialogId_) {}

Dialog::~Dialog() = default;

void Dialog::onElementEvent(int32_t event, const char* id)
{
    bool handled = preProcessDialogEvent(event, id);
    if (!handled)
        handled = ProcessDialogEvent(event, id);
    postProcessDialogEvent(event, id, handled);
    if (handled)
        return;
    if (event == 6 && id && strcasecmp(id, "cancel") == 0 && getOwner())
        getOwner()->postDialogSignal(this, 0);
}

void Dialog::onSignal(int32_t id, void* data)
{
    ProcessSignal(id, data);
}

void Dialog::onMessage(HtmlSignalMessage* msg)
{
    ProcessMessage(msg);
}

void Dialog::onDialogSignal(HtmlDialog* from, int32_t code)
{
    Dialog* child = dynamic_cast<Dialog*>(from);
    if (ProcessDialogSignal(child, code) || !child || !AppModuleFacade::isDialogAlive(child))
        return;
    std::unique_ptr<Dialog> owned(child);
    AppModuleFacade::destroyDialogIfAlive(child);
}

void Dialog::onTimerSignal(HtmlTimer* timer)
{
    Timer* ownTimer = static_cast<Timer*>(timer);
    if (!Timer::isAlive(ownTimer) || ownTimer->owner() != this)
        return;
    if (ProcessTimerSignal(ownTimer))
        return;
    if (Timer::isAlive(ownTimer) && stopTimer(ownTimer))
        delete ownTimer;
}

void Dialog::onMenuSignal(HtmlMenu* menu)
{
    ProcessMenuSignal(menu);
}

void Dialog::summarize(HtmlDialogSummary& out) const
{
    out.dialogId = dialogId;
    out.templateId.assign(getTemplateId());
}

std::unique_ptr<HtmlDialogCreateParam> Dialog::createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                                const void* opaque, const int32_t& placement)
{
    auto param = HtmlDialog::createChildParam(showMode, 0, flag, nullptr, static_cast<uint32_t>(firstOption));
    if (param) {
        param->opaque = const_cast<void*>(opaque);
        param->placement = placement;
    }
    return param;
}

bool Dialog::shouldOpen()
{
    throw PAssert("", "gui/dialog", 544);
}

bool Dialog::ProcessDialogEvent(int32_t, const char*)
{
    return false;
}

bool Dialog::preProcessDialogEvent(int32_t, const char*)
{
    return false;
}

void Dialog::postProcessDialogEvent(int32_t, const char*, bool) {}

bool Dialog::ProcessSignal(int32_t, void*)
{
    return false;
}

bool Dialog::ProcessMessage(HtmlSignalMessage*)
{
    return false;
}

bool Dialog::ProcessDialogSignal(Dialog*, int32_t)
{
    return false;
}

bool Dialog::ProcessTimerSignal(Timer* timer)
{
    return !Timer::isAlive(timer);
}

bool Dialog::ProcessMenuSignal(HtmlMenu*)
{
    return false;
}

void Dialog::addCompletionListener(CompletionListener* listener)
{
    completionListeners.push_back(listener);
}

void Dialog::removeCompletionListener(CompletionListener* listener)
{
    std::erase(completionListeners, listener);
}

void Dialog::notifyCompletion()
{
    // A listener may leave while it is told.
    const std::vector<CompletionListener*> listeners = completionListeners;
    for (CompletionListener* listener : listeners)
        if (std::find(completionListeners.begin(), completionListeners.end(), listener) != completionListeners.end())
            listener->onDialogCompleted(this);
}

SimpleDialog::SimpleDialog(HtmlSignalInterface* owner_, const char* templateId_, int32_t dialogId_)
    : Dialog(owner_, dialogId_), templateId(templateId_ ? templateId_ : "")
{
}

void SimpleDialog::resolveVariable(PString&, const char*, const void*) {}
