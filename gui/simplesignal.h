#ifndef gui_simplesignal_h_included
#define gui_simplesignal_h_included

#include <cstdint>
#include <memory>
#include <set>

#include "html/htmlsignal.h"
#include "plib/pstring.h"

class Dialog;
class PError;
class SimpleSignalEngine;

// A timer owned by a receiver, told to it as a timer signal each time it fires. Alive from the end
// of its construction to the start of its destruction. Main thread only.
class Timer : public HtmlTimer
{
public:
    Timer(HtmlSignalInterface* owner, int32_t id);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void fire() override;
    static bool isAlive(const Timer* timer);
};

// Deletes the object it carries when the main loop has processed it (or dropped it).
class AsyncDeleteSignalMessage : public HtmlSignalMessage
{
public:
    static constexpr int32_t messageId = 0x400001;

    template<class T>
    explicit AsyncDeleteSignalMessage(T* object)
        : HtmlSignalMessage(messageId), carried(object, [](void* p) { delete static_cast<T*>(p); })
    {
    }

private:
    std::unique_ptr<void, void (*)(void*)> carried;
};

// The receiver base of everything that is not a dialog: each post becomes a queued signal that the
// process-wide engine delivers later on the main thread, only while the receiver is registered.
class SimpleSignal : public HtmlSignalInterface
{
public:
    // attach: register with the process-wide engine at once (PAssert when there is none).
    explicit SimpleSignal(bool attach = true);
    ~SimpleSignal() override;

    // Leaves the engine: later posts do nothing and queued signals are dropped.
    void detach();
    bool isAttached() const { return engine != nullptr; }

    bool postSignal(int32_t id, void* data) override;
    // Empties *msg whatever happens; the message is deleted when it cannot be queued.
    void postMessage(HtmlSignalMessage** msg) override;
    void postDialogSignal(HtmlDialog* child, int32_t code) override;
    void postTimerSignal(HtmlTimer* timer) override;
    void postMenuSignal(HtmlMenu* menu) override;

    virtual const char* className() const = 0;
    virtual bool ProcessSignal(int32_t id, void* data);
    virtual bool ProcessMessage(HtmlSignalMessage* msg);
    // True takes the child over; false lets it be destroyed and deleted.
    virtual bool ProcessDialogSignal(Dialog* child, int32_t code);
    // True keeps the timer running; false stops and deletes it.
    virtual bool ProcessTimerSignal(Timer* timer);
    virtual bool ProcessMenuSignal(HtmlMenu* menu);

    // The timer must be this receiver's (PAssert); false when not attached.
    bool setTimer(Timer* timer, uint32_t intervalMs);
    // False for a null or foreign timer or when not attached; else whether it was running.
    bool killTimer(Timer* timer);
    bool restartTimer(Timer* timer, uint32_t intervalMs);
    bool isTimerActive(Timer* timer) const;

private:
    template<class Impl, class... Args>
    bool queue(Args... args);

    SimpleSignalEngine* engine = nullptr;
};

// The engine of the SimpleSignal receivers: the set of receivers alive, the dispatch of queued
// signals on the main thread, and the timers. Its platform part queues and arms timers.
class SimpleSignalEngine
{
public:
    class SimpleSignalImpl
    {
    public:
        explicit SimpleSignalImpl(SimpleSignal* receiver_) : receiver(receiver_) {}
        virtual ~SimpleSignalImpl() = default;
        virtual void deliver(SimpleSignalEngine& engine) = 0;
        virtual void describe(PString& out) const = 0;

        SimpleSignal* const receiver;
    };
    class SignalImpl;
    class MessageSignalImpl;
    class DialogSignalImpl;
    class TimerSignalImpl;
    class MenuSignalImpl;

    SimpleSignalEngine();
    virtual ~SimpleSignalEngine();
    SimpleSignalEngine(const SimpleSignalEngine&) = delete;
    SimpleSignalEngine& operator=(const SimpleSignalEngine&) = delete;

    // The process-wide engine; PAssert when there is none.
    static SimpleSignalEngine& platformEngine();
    static SimpleSignalEngine* platformEngineOrNull();

    // True when absorbed; false lets the error pass on.
    virtual bool onSignalError(SimpleSignal* receiver, PError& err, int32_t id, void* data);
    virtual bool onMessageError(SimpleSignal* receiver, PError& err, HtmlSignalMessage* msg);
    virtual bool onDialogSignalError(SimpleSignal* receiver, PError& err, Dialog* child, int32_t code);
    virtual bool onTimerSignalError(SimpleSignal* receiver, PError& err, Timer* timer);
    virtual bool onMenuSignalError(SimpleSignal* receiver, PError& err, HtmlMenu* menu);
    // Queues for a later dispatch on the main thread; true when queued (the queue owns it).
    virtual bool post(SimpleSignalImpl* signal) = 0;
    virtual bool startTimer(HtmlTimer* timer, uint32_t intervalMs) = 0;
    virtual bool stopTimer(HtmlTimer* timer) = 0;
    virtual bool isTimerRunning(HtmlTimer* timer) const = 0;

    // Main thread: delivers a queued signal when its receiver is still registered; deletes it.
    void dispatch(SimpleSignalImpl* signal);
    bool isRegistered(SimpleSignal* receiver) const;
    // Null answers false; the pointer is emptied once the queue took the signal.
    bool postOwned(std::unique_ptr<SimpleSignalImpl>& signal);
    bool startTimerFor(SimpleSignal* receiver, Timer* timer, uint32_t intervalMs);
    bool stopTimerFor(SimpleSignal* receiver, Timer* timer);

    void processSignal(SimpleSignal* receiver, int32_t id, void* data);
    void processMessage(SimpleSignal* receiver, HtmlSignalMessage* msg);
    void processDialogSignal(SimpleSignal* receiver, Dialog* child, int32_t code);
    void processTimerSignal(SimpleSignal* receiver, Timer* timer);
    void processMenuSignal(SimpleSignal* receiver, HtmlMenu* menu);

private:
    friend class SimpleSignal;
    std::set<SimpleSignal*> receivers;
};

#endif
