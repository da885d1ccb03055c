#ifndef html_htmlsignal_h_included
#define html_htmlsignal_h_included

#include <cstdint>
#include <set>

#include "plib/pcriticalsection.h"
#include "plib/pstring.h"

class HtmlSignalInterface;
class HtmlDialog;

// A pointer to a receiver that the receiver resets to the null signal when it goes away: its
// holder registers the reference's address with the receiver and unregisters it before it goes.
using HtmlSignalReference = HtmlSignalInterface*;

// A posted message object; the receiver recognises it by its id.
class HtmlSignalMessage
{
public:
    explicit HtmlSignalMessage(int32_t id_) : id(id_) {}
    virtual ~HtmlSignalMessage() = default;

    int32_t id;
};

// A timer of a receiver: the platform calls fire each time it elapses.
class HtmlTimer
{
public:
    virtual ~HtmlTimer() = default;
    virtual void fire() = 0;
    // The receiver told when the timer fires; the null signal when there is none.
    HtmlSignalInterface* owner() const { return ownerRef; }
    int32_t timerId() const { return id; }

protected:
    HtmlSignalReference ownerRef = nullptr;
    int32_t id = 0; // chosen by the owner
};

// A menu whose chosen command a receiver is told of.
class HtmlMenu
{
public:
    virtual ~HtmlMenu() = default;
    PString name;
    bool keep = false; // the receiver must not delete it after an error
};

// The base of every receiver of asynchronous notifications. The reference set is guarded by a
// recursive lock; the five post operations are the receiver's own.
class HtmlSignalInterface
{
public:
    HtmlSignalInterface() = default;
    // Resets every registered reference to the null signal.
    virtual ~HtmlSignalInterface();
    HtmlSignalInterface(const HtmlSignalInterface&) = delete;
    HtmlSignalInterface& operator=(const HtmlSignalInterface&) = delete;

    // Any thread. A null reference is an assertion.
    virtual void registerReference(HtmlSignalReference* ref);
    virtual void unregisterReference(HtmlSignalReference* ref);
    virtual bool hasReferences();

    virtual bool postSignal(int32_t id, void* data) = 0;
    // Takes the message over (empties *msg) when it accepts it.
    virtual void postMessage(HtmlSignalMessage** msg) = 0;
    virtual void postDialogSignal(HtmlDialog* from, int32_t code) = 0;
    virtual void postTimerSignal(HtmlTimer* timer) = 0;
    virtual void postMenuSignal(HtmlMenu* menu) = 0;

private:
    PCriticalSection mutex;
    std::set<HtmlSignalReference*> references;
};

// The receiver that stands for no owner: it registers nothing and ignores what is posted, except
// a dialog's notification, which goes to the orphan-dialog handler the application installs.
class NullSignal : public HtmlSignalInterface
{
public:
    using OrphanDialogHandler = void (*)(HtmlDialog* dialog);

    void registerReference(HtmlSignalReference*) override {}
    void unregisterReference(HtmlSignalReference*) override {}
    bool hasReferences() override { return false; }
    bool postSignal(int32_t, void*) override { return false; }
    void postMessage(HtmlSignalMessage**) override {}
    // A null dialog is ignored; without a handler: PAssert.
    void postDialogSignal(HtmlDialog* from, int32_t code) override;
    void postTimerSignal(HtmlTimer*) override {}
    void postMenuSignal(HtmlMenu*) override {}

    static void setOrphanDialogHandler(OrphanDialogHandler handler);
};

// The one null signal of the process.
HtmlSignalInterface* nullSignal();

// A holder's reference: set to receiver and registered with it (nothing for the null signal).
void htmlAttachReference(HtmlSignalReference& ref, HtmlSignalInterface* receiver);
// Unregisters it from a real receiver.
void htmlDetachReference(HtmlSignalReference& ref);

#endif
