#include "gui/accountrevalidationdialogs.h"

#include <cstring>

#include "gui/climsgidorstring.h"
#include "gui/dialogitems.h"
#include "gui/msgbox.h"
#include "gui/regulatornullconnection.h"
#include "gui/wyxpoker.h"
#include "rovazuz2a/commguard.h"

namespace
{
bool isElement(const char* element, const char* name)
{
    return element && strcmp(element, name) == 0;
}

bool isDigit(uint16_t c)
{
    return c >= '0' && c <= '9';
}

// The three one-radio groups that make one choice, with the method each stands for.
struct MethodChoice
{
    const char* group;
    int32_t method;
};
const MethodChoice methodChoices[] = {{"type-sq", 1}, {"type-sms", 2}, {"financial-inst", 4}};

// The code or card dialogs: one digits field that enables "ok" while it holds a byte.
bool processSingleField(SimpleDialog& dialog, int32_t event, const char* element, const char* field, PString& value)
{
    if (event == 0) {
        dialogFocus(dialog, field);
        dialogEnable(dialog, "ok", false);
        return true;
    }
    if (event == 8 && isElement(element, field)) {
        dialogGetText(dialog, field, value);
        dialogEnable(dialog, "ok", value.length() > 0);
        return true;
    }
    if (event == 6 && isElement(element, "ok")) {
        dialogGetText(dialog, field, value);
        dialog.getOwner()->postDialogSignal(&dialog, 1);
        return true;
    }
    if (event == 6 && isElement(element, "cancel")) {
        dialog.getOwner()->postDialogSignal(&dialog, 0);
        return true;
    }
    return false;
}
} // namespace

AccountRevalidationDialog::AccountRevalidationDialog(HtmlSignalInterface* owner, int32_t dialogId,
                                                     const char* userId_, int32_t methods_, const char* phoneMask_,
                                                     int32_t dlgType_)
    : SimpleDialog(owner, "ACCOUNT_REVALIDATION", dialogId), dlgType(dlgType_), userId(userId_), methods(methods_),
      phoneMask(phoneMask_), cancelConfirmed(dlgType_ == 0)
{
}

bool AccountRevalidationDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        dialogEnable(*this, "proceed", false);
        for (const MethodChoice& choice : methodChoices)
            dialogEnable(*this, choice.group, (methods & choice.method) != 0);
        return true;
    }
    if (event != 6)
        return false;
    for (const MethodChoice& choice : methodChoices) {
        if (!isElement(element, choice.group))
            continue;
        if (dialogGetCheck(*this, choice.group) != 0)
            return false;
        dialogEnable(*this, "proceed", true);
        for (const MethodChoice& other : methodChoices)
            if (&other != &choice)
                dialogSetCheck(*this, other.group, -1);
        return true;
    }
    if (isElement(element, "proceed")) {
        chosenMethod = dialogGetCheck(*this, "type-sq") == 0          ? 1
                       : dialogGetCheck(*this, "financial-inst") == 0 ? 4
                       : dialogGetCheck(*this, "type-sms") == 0       ? 2
                                                                      : 0;
        getOwner()->postDialogSignal(this, 1);
        return true;
    }
    if (isElement(element, "cancel")) {
        getOwner()->postDialogSignal(this, 0);
        return true;
    }
    return false;
}

bool AccountRevalidationDialog::confirmCancel()
{
    if (cancelConfirmed)
        return true;
    std::unique_ptr<Dialog> box = std::make_unique<MsgBox>(this, "TXTCLI_You_will_not_be_able_to_deposi_ELL",
                                                           "TXTCLI_Confirm", MsgBoxButtonsYesNo, msgBoxIconQuestion,
                                                           confirmCancelBoxId, 1);
    AppModuleFacade::openDialog(box, getParentReference(), 1, false, nullptr, 1,
                                HtmlDialogCreateParam::defaultPlacement);
    return false;
}

bool AccountRevalidationDialog::ProcessDialogSignal(Dialog* child, int32_t code)
{
    if (!child || child->getDialogId() != confirmCancelBoxId)
        return SimpleDialog::ProcessDialogSignal(child, code);
    cancelConfirmed = code == 256;
    Dialog* box = child;
    if (AppModuleFacade::destroyDialogIfAlive(box))
        delete child;
    if (cancelConfirmed)
        getOwner()->postDialogSignal(this, 0);
    return true;
}

void AccountRevalidationDialog::resolveVariable(PString& out, const char* name, const void*)
{
    if (strcmp(name, "PHONE_MASK") == 0 && phoneMask.length())
        CliMsgIdOrString::literal(phoneMask.c_str()).getText(out);
    else if (strcmp(name, "DESCRIPTION") == 0)
        CliMsgIdOrString(dlgType != 0 ? "TXTCLI_If_you_are_unable_to_complete__ELL_1"
                                      : "TXTCLI_If_you_are_unable_to_complete__ELL")
            .getText(out);
}

AccountRevalidationSMSDialog::AccountRevalidationSMSDialog(HtmlSignalInterface* owner, const char* userId_,
                                                           int32_t dialogId)
    : SimpleDialog(owner, "ACCOUNT_REVALIDATION_SMS", dialogId), userId(userId_)
{
}

AccountRevalidationSMSDialog::~AccountRevalidationSMSDialog()
{
    commGuardWipe(code);
}

bool AccountRevalidationSMSDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    return processSingleField(*this, event, element, "securitycode", code);
}

bool AccountRevalidationSMSDialog::filterCharacter(const char* element, uint16_t& character)
{
    return !isElement(element, "securitycode") || isDigit(character);
}

AccountRevalidationFIDialog::AccountRevalidationFIDialog(HtmlSignalInterface* owner, const char* userId_,
                                                         int32_t dialogId, const std::vector<PreviousCard>& cards_)
    : SimpleDialog(owner, "ACCOUNT_REVALIDATION_FINANCIAL", dialogId), userId(userId_), cards(cards_)
{
    ++RegulatorNullConnection::keepOpenCount;
}

AccountRevalidationFIDialog::~AccountRevalidationFIDialog()
{
    --RegulatorNullConnection::keepOpenCount;
    commGuardWipe(cardNumber);
}

bool AccountRevalidationFIDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    return processSingleField(*this, event, element, "creditcard", cardNumber);
}

bool AccountRevalidationFIDialog::filterCharacter(const char* element, uint16_t& character)
{
    return !isElement(element, "creditcard") || isDigit(character);
}
