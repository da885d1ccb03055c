#include "gui/secondfactordialogs.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "gui/climsgidorstring.h"
#include "gui/datefields.h"
#include "gui/dialogitems.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"

namespace
{
constexpr const char* showRsaCharsOption = "ShowRsaChars";
constexpr size_t tokenPinLength = 4;
constexpr int32_t passCodeLength = 10;
constexpr int32_t oneTimePinLength = 4;
constexpr int32_t oneTimePasswordLength = 8;
constexpr int32_t validationCodeMinLength = 4;

struct ResultRow
{
    const char* element;
    int32_t result;
};

bool isElement(const char* element, const char* name)
{
    return element && strcmp(element, name) == 0;
}

// Characters of a client text (UTF-8 after the marker, else one a byte).
int32_t charCount(const PString& text)
{
    return i18nClientEncoding.charLength(text.c_str());
}

// Items that take digits only accept "0" to "9"; the others accept everything.
bool acceptCharacter(const char* element, uint16_t character, std::initializer_list<const char*> digitItems)
{
    for (const char* item : digitItems)
        if (isElement(element, item))
            return character >= '0' && character <= '9';
    return true;
}

// A click (event 6, or 11 for a link) on an element of the table posts its result.
bool postResultOfClick(HtmlDialog& dialog, int32_t event, const char* element, std::initializer_list<ResultRow> rows)
{
    if (event != 6 && event != 11)
        return false;
    for (const ResultRow& row : rows)
        if (isElement(element, row.element)) {
            dialogPostResult(dialog, row.result);
            return true;
        }
    return false;
}

int32_t secretLength(HtmlDialog& dialog, const char* element)
{
    SecretText typed;
    dialogGetSecret(dialog, element, typed);
    return charCount(typed);
}

// The text after a decimal number's digits is ignored; no digits read as 0.
uint32_t decimalValue(HtmlDialog& dialog, const char* element, PString& text)
{
    dialogGetText(dialog, element, text);
    return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 10));
}

void showInformation(Dialog& dialog, const CliMsgIdOrString& text)
{
    AppModule::instance().reportWithAppCaption(text, dialog.getParentReference(), 0, 0);
}
} // namespace

PassCodeDialog::PassCodeDialog(HtmlSignalInterface* owner, int32_t mode_, int32_t dialogId)
    : SimpleDialog(owner, "AUTH", dialogId), mode(mode_)
{
}

SecretText& PassCodeDialog::lastTokenCode()
{
    static SecretText code;
    return code;
}

bool PassCodeDialog::filterCharacter(const char* element, uint16_t& character)
{
    return acceptCharacter(element, character, {"passcode"});
}

bool PassCodeDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    AppModule& module = AppModule::instance();
    if (event == 0) {
        const bool inClear = module.getVizuOptionInt(showRsaCharsOption, 1) != 0;
        dialogEnable(*this, "ok", false);
        dialogSetMasked(*this, "passcode", !inClear);
        dialogSetCheck(*this, "show-rsa-chars", inClear ? 1 : 0);
        dialogFocus(*this, "passcode");
        return true;
    }
    if (event == 8) {
        if (!isElement(element, "passcode"))
            return false;
        dialogEnable(*this, "ok", secretLength(*this, "passcode") == passCodeLength);
        return true;
    }
    if (event == 6 && isElement(element, "show-rsa-chars")) {
        const bool inClear = dialogGetCheck(*this, "show-rsa-chars") > 0;
        module.setVizuOptionInt(showRsaCharsOption, inClear ? 1 : 0);
        dialogSetMasked(*this, "passcode", !inClear);
        return true;
    }
    if (event == 6 && isElement(element, "ok")) {
        dialogGetSecret(*this, "passcode", tokenPin);
        SecretText code;
        if (tokenPin.length() > tokenPinLength) {
            code = tokenPin.c_str() + tokenPinLength;
            SecretText pinPart;
            pinPart = PString(tokenPin.c_str(), tokenPin.c_str() + tokenPinLength).c_str();
            tokenPin = pinPart;
        }
        tokenCode = code;
        if (tokenCode == lastTokenCode()) {
            dialogSetText(*this, "passcode", tokenPin.c_str());
            dialogFocus(*this, "passcode");
            module.reportWithAppCaption(CliMsgIdOrString("TXTCLI_You_have_already_used_this_RSA_ELL"),
                                        getParentReference(), 1, 0);
            return true;
        }
        lastTokenCode() = tokenCode;
        dialogPostResult(*this, 1);
        return true;
    }
    return postResultOfClick(*this, event, element, {{"lost", 256}, {"cancel", 0}});
}

void PassCodeDialog::includedSections(const char* variable, DialogSections& out)
{
    static constexpr const char* messages[] = {"AUTH-PASSCODE", "AUTH-ERROR", "AUTH-NEXT"};
    if (strcmp(variable, "MESSAGE") == 0 && mode >= 0 && mode < 3)
        out.push_back({messages[mode]});
}

OneTimePassDialog::OneTimePassDialog(HtmlSignalInterface* owner, bool showError_, int32_t dialogId)
    : SimpleDialog(owner, "AUTH-OTP", dialogId), showError(showError_)
{
}

bool OneTimePassDialog::filterCharacter(const char* element, uint16_t& character)
{
    return acceptCharacter(element, character, {"pin"});
}

bool OneTimePassDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        dialogEnable(*this, "ok", false);
        dialogFocus(*this, "pin");
        return true;
    }
    if (event == 8) {
        if (!isElement(element, "pin") && !isElement(element, "password"))
            return false;
        dialogEnable(*this, "ok",
                     secretLength(*this, "pin") == oneTimePinLength &&
                         secretLength(*this, "password") == oneTimePasswordLength);
        return true;
    }
    if (event == 6 && isElement(element, "ok")) {
        dialogGetSecret(*this, "pin", pin);
        dialogGetSecret(*this, "password", password);
        dialogPostResult(*this, 1);
        return true;
    }
    return postResultOfClick(*this, event, element, {{"cancel", 0}, {"sms", 256}, {"limited", 257}});
}

void OneTimePassDialog::includedSections(const char* variable, DialogSections& out)
{
    if (strcmp(variable, "ERROR") == 0 && showError)
        out.push_back({"AUTH-OTP-ERROR"});
    else if (strcmp(variable, "SMS") == 0 && (AppModule::instance().getUserFlags() & userFlagValidatedMobile))
        out.push_back({"AUTH-OTP-SMS"});
}

DateOfBirthDialog::DateOfBirthDialog(HtmlSignalInterface* owner, bool showError_, int32_t dialogId)
    : SimpleDialog(owner, "DATE-OF-BIRTH", dialogId), showError(showError_)
{
    const uint32_t previous = AppModule::getDateOfBirth();
    date._year = static_cast<uint16_t>(previous & 0xFFFF);
    date._month = static_cast<uint8_t>((previous >> 16) & 0xFF);
    date._day = static_cast<uint8_t>(previous >> 24);
}

uint32_t DateOfBirthDialog::getPackedDate() const
{
    return date._year | static_cast<uint32_t>(date._month) << 16 | static_cast<uint32_t>(date._day) << 24;
}

bool DateOfBirthDialog::filterCharacter(const char* element, uint16_t& character)
{
    return acceptCharacter(element, character, {"day", "month", "year"});
}

void DateOfBirthDialog::advanceFocus(char letter, size_t length, size_t needed)
{
    if (length < needed)
        return;
    const PString order = localised("TXTINT_DatePickerFormat");
    const char* found = PString::findCharIgnoreCase(order.c_str(), letter);
    if (!found || !found[0])
        return;
    static constexpr struct
    {
        char letter;
        const char* element;
    } next[] = {{'D', "day"}, {'M', "month"}, {'Y', "year"}};
    for (const auto& row : next)
        if (found[1] == row.letter) {
            dialogFocus(*this, row.element);
            return;
        }
}

bool DateOfBirthDialog::checkDate()
{
    CommSrvTime now;
    AppModule& module = AppModule::instance();
    module.getLobbyServerTime(now);
    const int32_t age = static_cast<int32_t>(now._year) - static_cast<int32_t>(date._year);
    if (age < static_cast<int32_t>(minimumAge)) {
        PString text;
        CliMsgIdOrString(cliUniFromUtf8(localised("TXTCLI_Please_note_that_you_need_to_b_ELL", "18").c_str()))
            .getText(text);
        showInformation(*this, CliMsgIdOrString::literal(text.c_str()));
        return false;
    }
    if (age > static_cast<int32_t>(maximumAge) || !isValidDate(date)) {
        showInformation(*this, CliMsgIdOrString("TXTCLI_Invalid_Date_of_BirthX"));
        return false;
    }
    return true;
}

bool DateOfBirthDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 8) {
        static constexpr struct
        {
            const char* element;
            char letter;
            size_t needed;
        } fields[] = {{"day", 'D', 2}, {"month", 'M', 2}, {"year", 'Y', 4}};
        for (const auto& field : fields) {
            if (!isElement(element, field.element))
                continue;
            PString text;
            const uint32_t value = decimalValue(*this, field.element, text);
            if (field.letter == 'D')
                date._day = static_cast<uint8_t>(value);
            else if (field.letter == 'M')
                date._month = static_cast<uint8_t>(value);
            else
                date._year = static_cast<uint16_t>(value);
            dialogEnable(*this, "ok", date._year != 0 && date._month != 0 && date._day != 0);
            advanceFocus(field.letter, static_cast<size_t>(charCount(text)), field.needed);
            return true;
        }
        return false;
    }
    if (event == 6 && isElement(element, "ok")) {
        if (checkDate())
            dialogPostResult(*this, 1);
        return true;
    }
    return postResultOfClick(*this, event, element, {{"cancel", 0}});
}

void DateOfBirthDialog::includedSections(const char* variable, DialogSections& out)
{
    if (strcmp(variable, "ERROR") == 0 && showError)
        out.push_back({"DATE-OF-BIRTH.ERROR"});
    else if (strcmp(variable, "DOB") == 0) {
        PString section("DATE-OF-BIRTH.DATE-");
        section.append(localised("TXTINT_DatePickerFormat"));
        out.push_back({section});
    }
}

ValidationInstallId_SMS::ValidationInstallId_SMS(HtmlSignalInterface* owner, int32_t dialogId)
    : SimpleDialog(owner, "VALIDATE-INSTALLID-SMS", dialogId)
{
}

bool ValidationInstallId_SMS::filterCharacter(const char* element, uint16_t& character)
{
    return acceptCharacter(element, character, {"validation-code"});
}

bool ValidationInstallId_SMS::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 8) {
        if (!isElement(element, "validation-code"))
            return false;
        PString code;
        dialogGetText(*this, "validation-code", code);
        dialogEnable(*this, "ok", charCount(code) >= validationCodeMinLength);
        return true;
    }
    const bool ok = event == 6 && isElement(element, "ok");
    if (ok || (event == 6 && isElement(element, "resend"))) {
        AppModule& module = AppModule::instance();
        if (!AppModule::getLobbyModule().getClientConnection())
            PLog("ValidationInstallId_SMS: the lobby connection is not available");
        else if (!ok)
            module.requestInstallValidationCode();
        else {
            PString code;
            module.sendInstallValidationCode(decimalValue(*this, "validation-code", code));
        }
        return true;
    }
    return postResultOfClick(*this, event, element, {{"cancel", 0}});
}

AuthErrorDialog::AuthErrorDialog(HtmlSignalInterface* owner, int32_t dialogId)
    : SimpleDialog(owner, "USER-AUTH-ERROR", dialogId)
{
}

bool AuthErrorDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    return postResultOfClick(*this, event, element, {{"ok", 1}, {"cancel", 0}, {"reset", 256}});
}
