#include "gui/dialogparent.h"

#include "gui/wyxpoker.h"
#include "plib/perror.h"

namespace
{
const char* const sourceName = "gui/DialogParent";
}

std::unique_ptr<HtmlDialogCreateParam> DialogParent::createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                                      const void* opaque, const int32_t& placement)
{
    const DialogParentReference lobby = AppModule::instance().getLobbyParentReference();
    if (!lobby.isAlive())
        throw PAssert("", sourceName, 37);
    if (lobby.getTarget() == this)
        return nullptr;
    return lobby.createChildParam(firstOption, showMode, flag, opaque, placement);
}

void DialogParent::childOpened(Dialog*) {}

void DialogParent::childClosed(Dialog*, int32_t) {}

DialogParentReference::DialogParentReference(DialogParent* parent)
{
    if (parent) {
        cell = parent->weakCell();
        target = parent;
    }
}

std::unique_ptr<HtmlDialogCreateParam> DialogParentReference::createChildParam(int32_t firstOption, int32_t showMode,
                                                                               bool flag, const void* opaque,
                                                                               const int32_t& placement) const
{
    const DialogParentReference resolved = AppModule::instance().resolveParentReference(*this);
    if (!resolved.isAlive())
        throw PAssert("", sourceName, 65);
    return resolved.target->createChildParam(firstOption, showMode, flag, opaque, placement);
}

void DialogParentReference::notifyChildOpened(Dialog* child) const
{
    if (DialogParent* parent = getTarget())
        parent->childOpened(child);
}

void DialogParentReference::notifyChildClosed(Dialog* child, int32_t value) const
{
    if (DialogParent* parent = getTarget())
        parent->childClosed(child, value);
}
