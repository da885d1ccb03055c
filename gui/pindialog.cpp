#include "gui/pindialog.h"

#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>

#include "gui/dialogitems.h"
#include "gui/wyxpoker.h"

namespace
{
constexpr const char* showPinCharsOption = "ShowPinChars";
constexpr const char* keyPrefix = "key#";
constexpr int32_t keyCount = 10;
constexpr int32_t keysPerRow = 5;

} // namespace

PinDialog::PinDialog(HtmlSignalInterface* owner, bool showError_, int32_t dialogId)
    : SimpleDialog(owner, "PIN", dialogId), showError(showError_)
{
}

void PinDialog::showPin()
{
    if (AppModule::instance().getVizuOptionInt(showPinCharsOption, 0)) {
        dialogSetText(*this, "pin", pin.c_str());
        return;
    }
    PString stars;
    for (size_t i = 0; i < pin.length(); ++i)
        stars.appendChar('*');
    dialogSetText(*this, "pin", stars.c_str());
}

bool PinDialog::editPin(const char* element)
{
    char digits[maxPinLength + 1] = {};
    size_t length = pin.length();
    if (length > static_cast<size_t>(maxPinLength))
        return false;
    memcpy(digits, pin.c_str(), length);
    if (strcmp(element, "clear") == 0) {
        if (length == 0)
            return false;
        digits[--length] = 0;
    }
    else {
        if (length == static_cast<size_t>(maxPinLength))
            return false;
        digits[length++] = static_cast<char>('0' + strtoul(element + strlen(keyPrefix), nullptr, 10) % 10);
    }
    pin = digits;
    OPENSSL_cleanse(digits, sizeof digits);
    return true;
}

bool PinDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    AppModule& module = AppModule::instance();
    if (event == 0) {
        dialogSetCheck(*this, "show-pin-chars", module.getVizuOptionInt(showPinCharsOption, 0) ? 1 : 0);
        dialogEnable(*this, "ok", false);
        return true;
    }
    if ((event != 6 && event != 11) || !element)
        return false;
    if (strcmp(element, "clear") == 0 || PString::compareIgnoreCaseN(element, keyPrefix, strlen(keyPrefix)) == 0) {
        if (editPin(element)) {
            showPin();
            dialogEnable(*this, "ok", pin.length() >= static_cast<size_t>(minPinLength));
        }
        return true;
    }
    if (strcmp(element, "show-pin-chars") == 0) {
        module.setVizuOptionInt(showPinCharsOption, dialogGetCheck(*this, "show-pin-chars") > 0 ? 1 : 0);
        showPin();
        return true;
    }
    static constexpr struct
    {
        const char* element;
        int32_t result;
    } results[] = {{"ok", 1}, {"cancel", 0}, {"recover", 256}};
    for (const auto& row : results)
        if (strcmp(element, row.element) == 0) {
            dialogPostResult(*this, row.result);
            return true;
        }
    return false;
}

void PinDialog::resolveVariable(PString& out, const char* name, const void* context)
{
    if (strcmp(name, "KEY") == 0 && context)
        out.appendInt(static_cast<const DialogSection*>(context)->value);
}

void PinDialog::includedSections(const char* variable, DialogSections& out)
{
    if (strcmp(variable, "KEYPAD") == 0) {
        bool used[keyCount] = {};
        for (int32_t position = 0; position < keyCount; ++position) {
            if (position == keysPerRow)
                out.push_back({"PIN.BR"});
            // The pick-th of the digits not used yet, counting from 0 in ascending order.
            int32_t pick = rand() % (keyCount - position);
            int32_t digit = 0;
            for (;; ++digit)
                if (!used[digit] && pick-- == 0)
                    break;
            used[digit] = true;
            out.push_back({"PIN.KEY", digit});
        }
        return;
    }
    if (strcmp(variable, "ERROR") != 0)
        return;
    if (showError)
        out.push_back({"PIN.ERROR"});
    AppModule& module = AppModule::instance();
    PString key("rqSid");
    key.append(module.getUserName());
    if (module.getUserIniInt("User", key.c_str(), 0) != 0) {
        out.push_back({"PIN.WARNING"});
        module.setUserIniString("User", key.c_str(), nullptr);
    }
}
