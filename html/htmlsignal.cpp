#include "html/htmlsignal.h"

#include "plib/perror.h"

namespace
{
const char* const sourceName = "html/htmlsignal";

NullSignal::OrphanDialogHandler orphanDialogHandler = nullptr;

void checkReference(HtmlSignalReference* ref, int line)
{
    if (!ref)
        throw PAssert("", sourceName, line);
}
}

HtmlSignalInterface::~HtmlSignalInterface()
{
    // A failure here cannot be reported to anyone: the destructor ends the process instead.
    PLock lock(mutex);
    for (HtmlSignalReference* ref : references) {
        if (!ref)
            throw PAssert("", sourceName, 64);
        *ref = nullSignal();
    }
}

void HtmlSignalInterface::registerReference(HtmlSignalReference* ref)
{
    checkReference(ref, 35);
    PLock lock(mutex);
    references.insert(ref);
}

void HtmlSignalInterface::unregisterReference(HtmlSignalReference* ref)
{
    checkReference(ref, 45);
    PLock lock(mutex);
    references.erase(ref);
}

bool HtmlSignalInterface::hasReferences()
{
    PLock lock(mutex);
    return !references.empty();
}

void NullSignal::postDialogSignal(HtmlDialog* from, int32_t)
{
    if (!from)
        return;
    if (!orphanDialogHandler)
        throw PAssert("", sourceName, 90);
    orphanDialogHandler(from);
}

void NullSignal::setOrphanDialogHandler(OrphanDialogHandler handler)
{
    orphanDialogHandler = handler;
}

HtmlSignalInterface* nullSignal()
{
    // Lives for the whole run: receivers reset their references to it up to the last exit.
    static NullSignal* const instance = new NullSignal;
    return instance;
}

void htmlAttachReference(HtmlSignalReference& ref, HtmlSignalInterface* receiver)
{
    ref = receiver ? receiver : nullSignal();
    if (ref != nullSignal())
        ref->registerReference(&ref);
}

void htmlDetachReference(HtmlSignalReference& ref)
{
    if (ref && ref != nullSignal())
        ref->unregisterReference(&ref);
    ref = nullSignal();
}
