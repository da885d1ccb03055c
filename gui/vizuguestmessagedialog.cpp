#include "gui/vizuguestmessagedialog.h"

#include <cstring>

#include "gui/dialogitems.h"
#include "gui/i18n/i18n_str.h"

VizuGuestMessageDialog::VizuGuestMessageDialog(HtmlSignalInterface* owner, const char* templateId, int32_t dialogId)
    : SimpleDialog(owner, templateId, dialogId)
{
}

bool VizuGuestMessageDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event != 6 || !element)
        return false;
    static constexpr struct
    {
        const char* element;
        int32_t result;
    } results[] = {{"ok", 1}, {"exit-lobby", 256}};
    for (const auto& row : results)
        if (PString::compareIgnoreCase(element, row.element) == 0) {
            dialogPostResult(*this, row.result);
            return true;
        }
    return false;
}

VizuGuestFNAMessageDialog::VizuGuestFNAMessageDialog(HtmlSignalInterface* owner, uint32_t limit_, int32_t dialogId)
    : VizuGuestMessageDialog(owner, "GUEST-MESSAGE-FEATURE-NOT-AVAILABLE", dialogId), limit(limit_)
{
}

void VizuGuestFNAMessageDialog::appendMessage(PString& out) const
{
    if (limit == 0) {
        i18nFormat(out, i18nCurrentLocale, CliMsgId("TXTCLI_The_feature_you_have_requested_ELL_1"));
        return;
    }
    PString count;
    count.appendUint(limit);
    i18nFormat(out, i18nCurrentLocale, CliMsgId("TXTCLI_SorryX_guest_accounts_are_limi_ELL"), count.c_str());
}

void VizuGuestFNAMessageDialog::resolveVariable(PString& out, const char* name, const void*)
{
    if (PString::compareIgnoreCase(name, "MESSAGE") == 0)
        appendMessage(out);
}

void VizuGuestFNAMessageDialog::summarize(HtmlDialogSummary& out) const
{
    VizuGuestMessageDialog::summarize(out);
    appendMessage(out.text);
}
