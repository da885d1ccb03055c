#include "gui/logindialog.h"

#include <cstring>

#include "gui/analyticsmanager.h"
#include "gui/dialogitems.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_utils.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commurl.h"

namespace
{
bool isElement(const char* element, const char* name)
{
    return element && strcmp(element, name) == 0;
}

bool holdsText(const PString& text)
{
    return text.length() > 0;
}
} // namespace

LogInDialog::LogInDialog(HtmlSignalInterface* owner, bool modal, bool guestAllowed_, uint8_t moneyMode_,
                         int32_t dialogId)
    : SimpleDialog(owner, "LOGIN", dialogId), UserNamePass(true), modalGuard(modal), guestAllowed(guestAllowed_),
      landingScreenOpen(AppModuleFacade::findDialogById(landingScreenDialogId) != nullptr), moneyMode(moneyMode_)
{
}

void LogInDialog::normalizeUserName(PString& name)
{
    i18nTrim(name);
    PStringEncoding::StringParser parser;
    i18nClientEncoding._createParser(parser);
    parser->init(name.c_str(), name.c_str() + name.length());
    PString normalized;
    bool kept = false;
    bool spacePending = false;
    for (int c; (c = parser->nextChar()) != 0 && c != -1;) {
        if (c < 0)
            continue; // cannot be decoded
        if (c == ' ') {
            spacePending = kept;
            continue;
        }
        if (spacePending)
            i18nAppendUniCharAware(normalized, ' ');
        spacePending = false;
        kept = true;
        i18nAppendUniCharAware(normalized, c);
    }
    name = std::move(normalized);
}

void LogInDialog::enableOkIfFilled()
{
    PString name;
    SecretText typed;
    dialogGetText(*this, "username", name);
    dialogGetSecret(*this, "password", typed);
    i18nTrim(name);
    dialogEnable(*this, "ok", holdsText(name) && holdsText(typed));
}

// The landing-screen test counts its own log-in page; otherwise the analytics handlers hear of it.
void LogInDialog::reportShown()
{
    if (!landingScreenOpen) {
        AnalyticsManager::instance().onLoginDialogShown();
        return;
    }
    PString page;
    CommCgi::urlEncode(page, "kr7-test-login");
    AppModule::instance().trackView(page.c_str(), "", false);
}

void LogInDialog::trackEncodedEvent(const char* category, const char* action)
{
    PString encodedCategory, encodedAction;
    CommCgi::urlEncode(encodedCategory, category);
    CommCgi::urlEncode(encodedAction, action);
    AppModule::instance().trackEvent(encodedCategory.c_str(), encodedAction.c_str(), "", 0, false);
}

bool LogInDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        dialogSetText(*this, "username", userName.c_str());
        dialogSetText(*this, "password", password.c_str());
        remember = holdsText(password);
        dialogSetCheck(*this, "remember", remember ? 1 : 0);
        const bool filled = holdsText(userName) && holdsText(password);
        dialogFocus(*this, filled ? "ok" : holdsText(userName) ? "password" : "username");
        dialogEnable(*this, "ok", filled);
        reportShown();
        return false;
    }
    if (event == 8) {
        if (!isElement(element, "username") && !isElement(element, "password"))
            return false;
        enableOkIfFilled();
        return true;
    }
    if (event != 6 && event != 11)
        return false;
    if (isElement(element, "ok")) {
        dialogGetText(*this, "username", userName);
        dialogGetSecret(*this, "password", password);
        remember = dialogGetCheck(*this, "remember") > 0;
        normalizeUserName(userName);
        dialogPostResult(*this, 1);
        trackEncodedEvent("Login_Window", "Login_Attempt");
        return true;
    }
    if (isElement(element, "reset")) {
        dialogGetText(*this, "username", userName);
        dialogPostResult(*this, 257);
        return true;
    }
    if (isElement(element, "guest")) {
        // The guest account is asked for over the lobby's unauthenticated connection.
        PLog("LogInDialog: the guest account request is not available");
        return true;
    }
    static constexpr struct
    {
        const char* element;
        int32_t result;
    } results[] = {{"cancel", 0}, {"create", 256}, {"social-media-user", 259}};
    for (const auto& row : results)
        if (isElement(element, row.element)) {
            dialogPostResult(*this, row.result);
            return true;
        }
    return false;
}

bool LogInDialog::ProcessSignal(int32_t id, void*)
{
    if (id != 0)
        return false;
    if (holdsText(userName) && holdsText(password)) {
        remember = false;
        dialogPostResult(*this, 258);
    }
    return true;
}

void LogInDialog::includedSections(const char* variable, DialogSections& out)
{
    AppModule& module = AppModule::instance();
    if (strcmp(variable, "USER") == 0)
        out.push_back({module.isEmailLogInOn() ? "VIZU-LOGIN.USER-EMAIL" : "VIZU-LOGIN.USER"});
    else if (strcmp(variable, "GUEST") == 0 && guestAllowed)
        out.push_back({"VIZU-LOGIN.GUEST"});
    else if (strcmp(variable, "SOCIAL-MEDIA-USER") == 0 && module.isSocialLogInOn())
        out.push_back({"VIZU-LOGIN.SOCIAL-MEDIA-USER"});
}
