#include "gui/resetpassworddialogs.h"

#include <cctype>
#include <cstring>

#include "gui/climsgidorstring.h"
#include "gui/dialogitems.h"
#include "gui/i18n/i18n_str.h"
#include "rovazuz2a/commguard.h"

namespace
{
bool isElement(const char* element, const char* name)
{
    return element && strcmp(element, name) == 0;
}

void appendTextId(PString& out, const char* key, const char* argument = nullptr)
{
    PString formatted;
    i18nFormat(formatted, i18nCurrentLocale, CliMsgId(key), argument);
    CliMsgIdOrString(cliUniFromUtf8(formatted.c_str())).getText(out);
}

// Both ends' white space off.
void trim(PString& text)
{
    const char* begin = text.c_str();
    const char* end = begin + text.length();
    while (begin < end && isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(end[-1])))
        --end;
    PString trimmed(begin, end);
    commGuardWipe(text);
    text = std::move(trimmed);
}

bool holdsText(const PString& text)
{
    return text.length() > 0;
}

void appendDigits(PString& out, const PString& text)
{
    for (const char* p = text.c_str(); *p; ++p)
        if (*p >= '0' && *p <= '9')
            out.append(PString(p, p + 1));
}
} // namespace

ResetPasswordByAddrDialog::ResetPasswordByAddrDialog(HtmlSignalInterface* owner, const char* userId_,
                                                     const char* email_, bool smsAllowed_, int32_t dialogId)
    : SimpleDialog(owner, smsAllowed_ ? "RESETPASSWORD_BY_ADDR_OR_SMS" : "RESETPASSWORD_BY_ADDR", dialogId),
      smsAllowed(smsAllowed_), userId(userId_), email(email_)
{
}

bool ResetPasswordByAddrDialog::filterCharacter(const char* element, uint16_t& c)
{
    const bool digit = c >= '0' && c <= '9';
    if (isElement(element, "mobile-phone-country"))
        return digit;
    if (isElement(element, "mobile-phone-number"))
        return digit || (c < 0x80 && strchr("()+-.", static_cast<char>(c)) && c);
    if (isElement(element, "zip_post")) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint16_t>(c - 'a' + 'A');
        return digit || (c >= 'A' && c <= 'Z') || c == ' ' || c == '*' || c == '-';
    }
    return true;
}

void ResetPasswordByAddrDialog::readText(const char* element, PString& out)
{
    dialogGetText(*this, element, out);
}

bool ResetPasswordByAddrDialog::readPhone()
{
    PString country, number;
    readText("mobile-phone-country", country);
    readText("mobile-phone-number", number);
    phone.assign("");
    appendDigits(phone, country);
    appendDigits(phone, number);
    return holdsText(number) || holdsText(country);
}

bool ResetPasswordByAddrDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    switch (event) {
    case 0:
        sendBySms = smsAllowed;
        if (smsAllowed) {
            dialogSetCheck(*this, "send-to", 0);
            dialogFocus(*this, "send-to");
            ProcessDialogEvent(6, "send-to");
        }
        else
            dialogFocus(*this, "zip_post");
        dialogEnable(*this, "ok", false);
        return true;
    case 8:
        if (smsAllowed && dialogGetCheck(*this, "send-to") == 0)
            dialogEnable(*this, "ok", readPhone());
        else {
            readText("address", address);
            dialogEnable(*this, "ok", holdsText(address));
        }
        return true;
    case 6:
        if (isElement(element, "send-to")) {
            const int32_t index = dialogGetCheck(*this, "send-to");
            if (index != -1) {
                sendBySms = index == 0;
                dialogEnable(*this, "mobile-phone-country", sendBySms);
                dialogEnable(*this, "mobile-phone-number", sendBySms);
                dialogEnable(*this, "zip_post", !sendBySms);
                dialogEnable(*this, "address", !sendBySms);
            }
            return false;
        }
        if (isElement(element, "ok")) {
            if (smsAllowed) {
                readPhone();
                sendBySms = dialogGetCheck(*this, "send-to") == 0;
            }
            readText("zip_post", postCode);
            readText("address", address);
            getOwner()->postDialogSignal(this, 1);
            return true;
        }
        if (isElement(element, "cancel")) {
            getOwner()->postDialogSignal(this, 0);
            return true;
        }
        return false;
    default:
        return false;
    }
}

ResetPasswordByQuestionsDialog::ResetPasswordByQuestionsDialog(HtmlSignalInterface* owner, const char* userId_,
                                                               const char* email_,
                                                               std::vector<ChallengeAnswer>& answers_,
                                                               int32_t dialogId, int32_t mode_, int32_t noRequest_)
    : SimpleDialog(owner, "RESETPASSWORD_BY_QUESTIONS", dialogId), userId(userId_), email(email_),
      answers(std::move(answers_)), mode(mode_), noRequest(noRequest_)
{
    answers_.clear();
}

bool ResetPasswordByQuestionsDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        dialogEnable(*this, "ok", false);
        dialogFocus(*this, "answer1");
        return true;
    }
    if (event == 8 && element && PString::compareIgnoreCaseN(element, "answer", 6) == 0) {
        bool valid = true;
        const char* const items[2] = {"answer1", "answer2"};
        for (size_t i = 0; i < answers.size() && i < 2; ++i) {
            dialogGetText(*this, items[i], answers[i].answer);
            trim(answers[i].answer);
            valid = valid && holdsText(answers[i].answer);
        }
        dialogEnable(*this, "ok", valid);
        return true;
    }
    if (event == 6 && (isElement(element, "ok") || isElement(element, "cancel"))) {
        getOwner()->postDialogSignal(this, isElement(element, "ok") ? 1 : 0);
        return true;
    }
    return false;
}

void ResetPasswordByQuestionsDialog::resolveVariable(PString& out, const char* name, const void*)
{
    if (strcmp(name, "TITLE") == 0) {
        // Mode 3 takes its title from a template section, drawn with the dialog's document.
        if (mode == 0 || mode == 1)
            appendTextId(out, "TXTCLI_Reset_Password");
        else if (mode == 2)
            appendTextId(out, "TXTCLI_Additional_Security");
        else if (mode >= 4 || mode < 0)
            appendTextId(out, "TXTCLI_Additional_Authentication_Need_ELL");
    }
    else if (strcmp(name, "QUESTION1") == 0 && !answers.empty())
        out.append(answers[0].question);
    else if (strcmp(name, "QUESTION2") == 0 && answers.size() > 1)
        out.append(answers[1].question);
}

EnhancedPasswordResultDialog::EnhancedPasswordResultDialog(const DialogParentReference& parentRef_,
                                                           HtmlSignalInterface* owner, int32_t dialogId,
                                                           uint32_t kind_, const char* email_, int32_t error_)
    : SimpleDialog(owner, "ENHANCED-PASSWORD-RESET-RESULT", dialogId), parentRef(parentRef_),
      kind(kind_ >= 1 && kind_ <= 3 && error_ == 0 ? kind_ : 1), email(email_ ? email_ : ""), error(error_)
{
}

bool EnhancedPasswordResultDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 6 && (isElement(element, "ok") || isElement(element, "retry"))) {
        getOwner()->postDialogSignal(this, isElement(element, "ok") ? 1 : 2);
        return true;
    }
    return false;
}

void EnhancedPasswordResultDialog::resolveVariable(PString& out, const char* name, const void*)
{
    const int16_t code = static_cast<int16_t>(error);
    if (strcmp(name, "HEADER-TEXT") == 0)
        appendTextId(out, code == 2     ? "TXTCLI_No_Account_Found"
                          : code == 403 ? "TXTCLI_Exceeded_Request_Limit"
                          : code == 21  ? "TXTCLI_Contact_Support"
                                        : "TXTCLI_Check_your_Email");
    else if (strcmp(name, "EMAIL") == 0)
        appendTextId(out, kind == 2 ? "TXTCLI_Providing_the_email_address_yo_ELL"
                          : kind == 3 ? "TXTCLI_Providing_the_details_you_subm_ELL"
                                      : "TXTCLI_An_email_message_with_instruct_ELL",
                     kind == 3 ? nullptr : email.c_str());
    else if (strcmp(name, "ICON-ID") == 0)
        out.append(error == 0 ? "2" : "1");
}
