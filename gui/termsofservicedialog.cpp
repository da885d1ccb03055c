#include "gui/termsofservicedialog.h"

#include <cstring>

#include "gui/dialogitems.h"
#include "gui/regulatorconnection.h"
#include "gui/sitetable.h"

TermsOfServiceDialog::TermsOfServiceDialog(HtmlSignalInterface* owner, RegulatorConnection* regulator_,
                                           int32_t dialogId)
    : SimpleDialog(owner, "TERM-OF-SERVICE", dialogId), regulator(regulator_)
{
    if (regulator)
        regulator->onTermsDialogOpened();
}

TermsOfServiceDialog::~TermsOfServiceDialog()
{
    if (regulator)
        regulator->onTermsDialogClosed();
}

RegulatorConnection* TermsOfServiceDialog::detachRegulator()
{
    RegulatorConnection* detached = regulator;
    regulator = nullptr;
    return detached;
}

bool TermsOfServiceDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        dialogEnable(*this, "next", false);
        return true;
    }
    if (event != 6 || !element)
        return false;
    if (strcmp(element, "eula") == 0 || strcmp(element, "privacy-policy") == 0) {
        const bool ticked = dialogGetCheck(*this, element) > 0;
        (strcmp(element, "eula") == 0 ? eulaAccepted : privacyAccepted) = ticked;
        dialogEnable(*this, "next", eulaAccepted && privacyAccepted);
        return true;
    }
    const bool next = strcmp(element, "next") == 0;
    if (!next && strcmp(element, "cancel") != 0)
        return false;
    dialogPostResult(*this, next ? 1 : 0);
    return true;
}

void TermsOfServiceDialog::resolveVariable(PString& out, const char* name, const void*)
{
    if (strcmp(name, "THIS_SITE") == 0)
        out.append(siteNameByFlag(thisSiteFlag));
}
