#include "gui/clientmismatcherrordialog.h"

#include <cstring>

ClientMismatchErrorDialog::ClientMismatchErrorDialog(HtmlSignalInterface* owner, const char* packageName_,
                                                     const char* caption_, const char* message_,
                                                     const char* buttonText_, int32_t dialogId)
    : SimpleDialog(owner, "USER-CLIENT-MISMATCH-ERROR", dialogId),
      caption(caption_ ? caption_ : ""),
      message(message_ ? message_ : ""),
      buttonText(buttonText_ ? buttonText_ : ""),
      packageName(packageName_ ? packageName_ : "")
{
}

bool ClientMismatchErrorDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event != 6 || !element)
        return false;
    const bool ok = strcmp(element, "ok") == 0;
    if (!ok && strcmp(element, "cancel") != 0)
        return false;
    getOwner()->postDialogSignal(this, ok ? 1 : 0);
    return true;
}

void ClientMismatchErrorDialog::resolveVariable(PString& out, const char* name, const void*)
{
    if (strcmp(name, "CAPTION") == 0)
        out.append(caption);
    else if (strcmp(name, "MESSAGE") == 0)
        out.append(message);
    else if (strcmp(name, "UPDATE-BUTTON") == 0)
        out.append(buttonText);
}

void ClientMismatchErrorDialog::summarize(HtmlDialogSummary& out) const
{
    SimpleDialog::summarize(out);
    out.text.append(message);
    out.caption.append(caption);
    out.buttons.append("1:");
    out.buttons.append(buttonText);
}
