#include "gui/authserverconn.h"

void AuthClientConnectionImpl::reportClose(int32_t code, const char* message, const CommMsgBody* body,
                                           Dialog*& waitDialog)
{
    if (!reportCloseCode(dialogParent(), code, message, body, waitDialog))
        OnClosed(code, message);
}

bool AuthClientConnectionImpl::reportCloseCode(const DialogParentReference&, int32_t, const char*,
                                               const CommMsgBody*, Dialog*&)
{
    return false;
}

bool AuthClientConnectionImpl::ProcessSignal(int32_t id, void* data)
{
    if (id == 0) {
        connect();
        return true;
    }
    return processSignal(id, data);
}

bool AuthClientConnectionImpl::ProcessDialogSignal(Dialog* dialog, int32_t answer)
{
    return processDialogSignal(dialog, answer);
}

bool AuthClientConnectionImpl::showLogInPrompt()
{
    return false;
}

bool AuthClientConnectionImpl::showPinDialog(int32_t)
{
    return false;
}

bool AuthClientConnectionImpl::showPassCodeDialog(int32_t)
{
    return false;
}

bool AuthClientConnectionImpl::showOneTimePassDialog(int32_t)
{
    return false;
}

void AuthClientConnectionImpl::showGuestMessage(int32_t) {}

void AuthClientConnectionImpl::showChallengeQuestions(const char*) {}

void AuthClientConnectionImpl::showRevalidation(const char*) {}

bool AuthClientConnectionImpl::reportErrorOrGuestMessage(AuthClientConnectionImpl&, const char*)
{
    return false;
}

bool AuthClientConnectionImpl::showGuestMessageIfGuest(AuthClientConnectionImpl&)
{
    return false;
}
