#include "gui/dialog.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"

bool AppModule::activateDialog(const DialogParentReference& parent, int32_t dialogId)
{
    Dialog* dialog = findDialog(parent, dialogId);
    if (!dialog)
        return false;
    if (!dialog->getImpl())
        throw PAssert("", "html/htmldialog", 351);
    dialog->getImpl()->show(6);
    return true;
}

void AppModule::showViewLinkCode(uint32_t)
{
    getLobbyModule();
    logNotAvailableOnce("showViewLinkCode");
}
