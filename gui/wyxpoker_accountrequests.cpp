#include "gui/wyxpoker.h"

bool AppModule::activateDialog(const DialogParentReference& parent, int32_t dialogId)
{
    return bringDialogForward(findDialog(parent, dialogId));
}

void AppModule::showViewLinkCode(uint32_t)
{
    getLobbyModule();
    logNotAvailableOnce("showViewLinkCode");
}
