#include "gui/commsimpleenginemac.h"

#include "gui/dialog.h"
#include "html/htmlplatformtimers.h"
#include "plib/plog.h"

namespace
{
void logHandlerError(PError& err, const char* form, const char* className, const char* args)
{
    char operation[160];
    snprintf(operation, sizeof operation, form, className);
    PLog("catch '%s' in %s() - %s", err.message(), operation, args);
}

unsigned addressWord(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}
}

_CommSimpleEngineMac::~_CommSimpleEngineMac()
{
    HtmlPlatformTimers::dropSide(this);
    std::lock_guard<std::mutex> lock(queuedMutex);
    for (SimpleSignalImpl* signal : queued)
        delete signal;
}

bool _CommSimpleEngineMac::onSignalError(SimpleSignal* receiver, PError& err, int32_t id, void* data)
{
    char args[64];
    snprintf(args, sizeof args, "( %i, %X )", id, addressWord(data));
    logHandlerError(err, "%s::ProcessSignal", receiver->className(), args);
    return true;
}

bool _CommSimpleEngineMac::onDialogSignalError(SimpleSignal* receiver, PError& err, Dialog* child, int32_t code)
{
    char args[160];
    snprintf(args, sizeof args, "( %s:%i, %i )", child ? child->getTemplateId() : "", child ? child->getDialogId() : 0,
             code);
    logHandlerError(err, "%s::ProcessDialogSignal", receiver->className(), args);
    return true;
}

bool _CommSimpleEngineMac::onTimerSignalError(SimpleSignal* receiver, PError& err, Timer* timer)
{
    char args[64];
    snprintf(args, sizeof args, "( %X:%i )", addressWord(timer), timer ? timer->timerId() : -1);
    logHandlerError(err, "%s::ProcessTimerSignal", receiver->className(), args);
    return true;
}

bool _CommSimpleEngineMac::onMenuSignalError(SimpleSignal* receiver, PError& err, HtmlMenu* menu)
{
    PString args("( ");
    args.append(menu ? menu->name.c_str() : "(null)").append(" )");
    logHandlerError(err, "%s::ProcessMenuSignal", receiver->className(), args.c_str());
    return true;
}

bool _CommSimpleEngineMac::post(SimpleSignalImpl* signal)
{
    {
        std::lock_guard<std::mutex> lock(queuedMutex);
        queued.insert(signal);
    }
    if (Messenger::instance().postMessage(this, signMessage, reinterpret_cast<uintptr_t>(signal),
                                          reinterpret_cast<intptr_t>(signal->receiver)))
        return true;
    std::lock_guard<std::mutex> lock(queuedMutex);
    queued.erase(signal);
    return false;
}

void _CommSimpleEngineMac::handleMessage(uint32_t message, uintptr_t wParam, intptr_t)
{
    if (message != signMessage)
        return;
    auto* signal = reinterpret_cast<SimpleSignalImpl*>(wParam);
    {
        std::lock_guard<std::mutex> lock(queuedMutex);
        if (!queued.erase(signal))
            return;
    }
    dispatch(signal);
}

bool _CommSimpleEngineMac::startTimer(HtmlTimer* timer, uint32_t intervalMs)
{
    HtmlPlatformTimers::start(timer, this, intervalMs);
    return true;
}

bool _CommSimpleEngineMac::stopTimer(HtmlTimer* timer)
{
    return HtmlPlatformTimers::stop(timer, this);
}

bool _CommSimpleEngineMac::isTimerRunning(HtmlTimer* timer) const
{
    return HtmlPlatformTimers::isRunning(timer, this);
}
