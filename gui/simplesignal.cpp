#include "gui/simplesignal.h"

#include <cinttypes>

#include "gui/dialog.h"
#include "gui/wyxpoker.h"
#include "html/htmlguarded.h"
#include "html/htmlplatformtimers.h"
#include "plib/perror.h"

namespace
{
const char* const sourceName = "gui/SimpleSignal";

SimpleSignalEngine* processEngine = nullptr;

std::set<const Timer*>& liveTimers()
{
    static std::set<const Timer*> timers;
    return timers;
}

void describeHead(PString& out, const SimpleSignal* receiver)
{
    out.append("( ").append(receiver ? receiver->className() : "(null)").append(" ) ");
}

void appendInt(PString& out, int64_t value)
{
    char buf[24];
    snprintf(buf, sizeof buf, "%" PRId64, value);
    out.append(buf);
}
}

Timer::Timer(HtmlSignalInterface* owner_, int32_t id_)
{
    htmlAttachReference(ownerRef, owner_);
    id = id_;
    liveTimers().insert(this);
}

Timer::~Timer()
{
    HtmlPlatformTimers::dropAll(this);
    liveTimers().erase(this);
    htmlDetachReference(ownerRef);
}

void Timer::fire()
{
    ownerRef->postTimerSignal(this);
}

bool Timer::isAlive(const Timer* timer)
{
    return timer && liveTimers().count(timer) != 0;
}

class SimpleSignalEngine::SignalImpl : public SimpleSignalImpl
{
public:
    SignalImpl(SimpleSignal* receiver_, int32_t id_, void* data_) : SimpleSignalImpl(receiver_), id(id_), data(data_) {}
    void deliver(SimpleSignalEngine& engine) override { engine.processSignal(receiver, id, data); }
    void describe(PString& out) const override
    {
        describeHead(out, receiver);
        out.append("Signal: ");
        appendInt(out, id);
    }

private:
    const int32_t id;
    void* const data;
};

class SimpleSignalEngine::MessageSignalImpl : public SimpleSignalImpl
{
public:
    MessageSignalImpl(SimpleSignal* receiver_, HtmlSignalMessage* msg_) : SimpleSignalImpl(receiver_), msg(msg_) {}
    void deliver(SimpleSignalEngine& engine) override { engine.processMessage(receiver, msg.get()); }
    void describe(PString& out) const override
    {
        describeHead(out, receiver);
        out.append("Message: ");
        appendInt(out, msg ? msg->id : 0);
    }

private:
    std::unique_ptr<HtmlSignalMessage> msg;
};

class SimpleSignalEngine::DialogSignalImpl : public SimpleSignalImpl
{
public:
    DialogSignalImpl(SimpleSignal* receiver_, HtmlDialog* child_, int32_t code_)
        : SimpleSignalImpl(receiver_), child(dynamic_cast<Dialog*>(child_)), code(code_)
    {
    }
    void deliver(SimpleSignalEngine& engine) override { engine.processDialogSignal(receiver, child, code); }
    void describe(PString& out) const override
    {
        describeHead(out, receiver);
        out.append("Dialog: ");
        const bool known = child && AppModule::instanceOrNull() && AppModuleFacade::isDialogAlive(child);
        out.append(known ? child->getTemplateId() : "(null)").append(" | ");
        appendInt(out, code);
    }

private:
    Dialog* const child;
    const int32_t code;
};

class SimpleSignalEngine::TimerSignalImpl : public SimpleSignalImpl
{
public:
    TimerSignalImpl(SimpleSignal* receiver_, HtmlTimer* timer_)
        : SimpleSignalImpl(receiver_), timer(static_cast<Timer*>(timer_))
    {
    }
    void deliver(SimpleSignalEngine& engine) override { engine.processTimerSignal(receiver, timer); }
    void describe(PString& out) const override
    {
        describeHead(out, receiver);
        out.append("Timer: ");
        appendInt(out, Timer::isAlive(timer) ? timer->timerId() : -1);
    }

private:
    Timer* const timer;
};

class SimpleSignalEngine::MenuSignalImpl : public SimpleSignalImpl
{
public:
    MenuSignalImpl(SimpleSignal* receiver_, HtmlMenu* menu_) : SimpleSignalImpl(receiver_), menu(menu_) {}
    void deliver(SimpleSignalEngine& engine) override { engine.processMenuSignal(receiver, menu); }
    void describe(PString& out) const override
    {
        describeHead(out, receiver);
        out.append("Menu: ").append(menu ? menu->name.c_str() : "(null)");
    }

private:
    HtmlMenu* const menu;
};

SimpleSignal::SimpleSignal(bool attach)
{
    if (!attach)
        return;
    engine = &SimpleSignalEngine::platformEngine();
    engine->receivers.insert(this);
}

SimpleSignal::~SimpleSignal()
{
    detach();
}

void SimpleSignal::detach()
{
    if (!engine)
        return;
    engine->receivers.erase(this);
    engine = nullptr;
}

template<class Impl, class... Args>
bool SimpleSignal::queue(Args... args)
{
    std::unique_ptr<SimpleSignalEngine::SimpleSignalImpl> signal(new Impl(this, args...));
    if (!engine->post(signal.get()))
        return false;
    signal.release();
    return true;
}

bool SimpleSignal::postSignal(int32_t id, void* data)
{
    return engine && queue<SimpleSignalEngine::SignalImpl>(id, data);
}

void SimpleSignal::postMessage(HtmlSignalMessage** msg)
{
    if (!engine || !msg)
        return;
    HtmlSignalMessage* message = *msg;
    *msg = nullptr;
    std::unique_ptr<SimpleSignalEngine::SimpleSignalImpl> signal(
        new SimpleSignalEngine::MessageSignalImpl(this, message));
    if (engine->post(signal.get()))
        signal.release();
}

void SimpleSignal::postDialogSignal(HtmlDialog* child, int32_t code)
{
    if (engine)
        queue<SimpleSignalEngine::DialogSignalImpl>(child, code);
}

void SimpleSignal::postTimerSignal(HtmlTimer* timer)
{
    if (engine)
        queue<SimpleSignalEngine::TimerSignalImpl>(timer);
}

void SimpleSignal::postMenuSignal(HtmlMenu* menu)
{
    if (engine)
        queue<SimpleSignalEngine::MenuSignalImpl>(menu);
}

bool SimpleSignal::ProcessSignal(int32_t, void*)
{
    return false;
}

bool SimpleSignal::ProcessMessage(HtmlSignalMessage*)
{
    return false;
}

bool SimpleSignal::ProcessDialogSignal(Dialog*, int32_t)
{
    return false;
}

bool SimpleSignal::ProcessTimerSignal(Timer*)
{
    return false;
}

bool SimpleSignal::ProcessMenuSignal(HtmlMenu*)
{
    return false;
}

bool SimpleSignal::setTimer(Timer* timer, uint32_t intervalMs)
{
    return engine && engine->startTimerFor(this, timer, intervalMs);
}

bool SimpleSignal::killTimer(Timer* timer)
{
    return engine && engine->stopTimerFor(this, timer);
}

bool SimpleSignal::restartTimer(Timer* timer, uint32_t intervalMs)
{
    if (!timer || !engine || timer->owner() != this)
        return false;
    if (!engine->stopTimer(timer))
        return false;
    return engine->startTimerFor(this, timer, intervalMs);
}

bool SimpleSignal::isTimerActive(Timer* timer) const
{
    return timer && engine && timer->owner() == this && engine->isTimerRunning(timer);
}

SimpleSignalEngine::SimpleSignalEngine()
{
    processEngine = this;
}

SimpleSignalEngine::~SimpleSignalEngine()
{
    if (processEngine == this)
        processEngine = nullptr;
}

SimpleSignalEngine& SimpleSignalEngine::platformEngine()
{
    if (!processEngine)
        throw PAssert("", "gui/SimpleSignalMac", 40);
    return *processEngine;
}

SimpleSignalEngine* SimpleSignalEngine::platformEngineOrNull()
{
    return processEngine;
}

bool SimpleSignalEngine::onSignalError(SimpleSignal*, PError&, int32_t, void*)
{
    return false;
}

bool SimpleSignalEngine::onMessageError(SimpleSignal*, PError&, HtmlSignalMessage*)
{
    return false;
}

bool SimpleSignalEngine::onDialogSignalError(SimpleSignal*, PError&, Dialog*, int32_t)
{
    return false;
}

bool SimpleSignalEngine::onTimerSignalError(SimpleSignal*, PError&, Timer*)
{
    return false;
}

bool SimpleSignalEngine::onMenuSignalError(SimpleSignal*, PError&, HtmlMenu*)
{
    return false;
}

void SimpleSignalEngine::dispatch(SimpleSignalImpl* signal)
{
    std::unique_ptr<SimpleSignalImpl> owned(signal);
    if (owned && isRegistered(owned->receiver))
        owned->deliver(*this);
}

bool SimpleSignalEngine::isRegistered(SimpleSignal* receiver) const
{
    return receivers.count(receiver) != 0;
}

bool SimpleSignalEngine::postOwned(std::unique_ptr<SimpleSignalImpl>& signal)
{
    if (!signal || !post(signal.get()))
        return false;
    signal.release();
    return true;
}

bool SimpleSignalEngine::startTimerFor(SimpleSignal* receiver, Timer* timer, uint32_t intervalMs)
{
    if (!timer || timer->owner() != receiver)
        throw PAssert("", sourceName, 401);
    return startTimer(timer, intervalMs);
}

bool SimpleSignalEngine::stopTimerFor(SimpleSignal* receiver, Timer* timer)
{
    if (!timer || timer->owner() != receiver)
        return false;
    return stopTimer(timer);
}

void SimpleSignalEngine::processSignal(SimpleSignal* receiver, int32_t id, void* data)
{
    htmlDeliverGuarded([&] { receiver->ProcessSignal(id, data); },
                       [&](PError& err) { return onSignalError(receiver, err, id, data); });
}

void SimpleSignalEngine::processMessage(SimpleSignal* receiver, HtmlSignalMessage* msg)
{
    htmlDeliverGuarded([&] { receiver->ProcessMessage(msg); },
                       [&](PError& err) { return onMessageError(receiver, err, msg); });
}

void SimpleSignalEngine::processDialogSignal(SimpleSignal* receiver, Dialog* child, int32_t code)
{
    htmlDeliverGuarded(
        [&] {
            if (receiver->ProcessDialogSignal(child, code) || !child || !AppModuleFacade::isDialogAlive(child))
                return;
            std::unique_ptr<Dialog> owned(child);
            AppModule::instance().destroyDialog(child);
        },
        [&](PError& err) { return onDialogSignalError(receiver, err, child, code); });
}

void SimpleSignalEngine::processTimerSignal(SimpleSignal* receiver, Timer* timer)
{
    if (!Timer::isAlive(timer) || timer->owner() != receiver)
        return;
    htmlDeliverGuarded(
        [&] {
            if (!receiver->ProcessTimerSignal(timer) && Timer::isAlive(timer) && timer->owner() == receiver &&
                stopTimer(timer))
                delete timer;
        },
        [&](PError& err) { return onTimerSignalError(receiver, err, timer); });
}

void SimpleSignalEngine::processMenuSignal(SimpleSignal* receiver, HtmlMenu* menu)
{
    const bool delivered = htmlDeliverGuarded([&] { receiver->ProcessMenuSignal(menu); },
                                              [&](PError& err) { return onMenuSignalError(receiver, err, menu); });
    if (!delivered && menu && !menu->keep)
        delete menu;
}
