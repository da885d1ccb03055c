#include "gui/authserverconn.h"

#include <algorithm>

#include "gui/commclientprocessor.h"
#include "gui/dialog.h"
#include "gui/encryptedfields.h"
#include "gui/secondfactordialogs.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// Codes 0..17 after which a connection may wait for the library's reconnection (1, 3, 4, 5, 8, 9),
// and the one larger such code.
constexpr uint32_t retryableCodeMask = 0x33A;
constexpr int retryableCodeLimit = 17;
constexpr int retryableLargeCode = 3855;
// The link was lost; the library reconnects by itself.
constexpr int linkLostCode = 17;

bool isRetryableCode(int code)
{
    return code == retryableLargeCode ||
           (code >= 0 && code <= retryableCodeLimit && (retryableCodeMask >> code & 1) != 0);
}

// Greeting codes and the log-in states they announce.
constexpr uint32_t installValidationCode = 1002;
constexpr uint32_t restrictedCode = 1005;
constexpr uint32_t limitedCodes[] = {1001, 1004, 1010};
constexpr uint32_t stateLoggedIn = 1;
constexpr uint32_t stateLimited = 3;
constexpr uint32_t stateRestricted = 4;

// Signal 0 of a connection's own signal part: connect from the main loop.
constexpr int32_t reconnectSignal = 0;
// The open arguments of the connection's dialogs.
constexpr int32_t dialogFirstOption = 1;
constexpr int32_t dialogShowMode = 1;
constexpr int32_t dialogPlacement = static_cast<int32_t>(0x80000000u);

AppModule& requireModule()
{
    AppModule* module = AppModule::instanceOrNull();
    PASSERT(module);
    return *module;
}
}

AuthClientConnectionImpl::AuthClientConnectionImpl(CommClientGuardFactory* guardFactory)
    : CommClientConnection(guardFactory ? *guardFactory : requireModule().getUniformGuardFactory())
{
}

AuthClientConnectionImpl::~AuthClientConnectionImpl()
{
    pending.clear();
    _CommClientConnectionPool::leaveAtOnce(*this, pool, "AuthClientConnectionImpl::~AuthClientConnectionImpl");
}

bool AuthClientConnectionImpl::isLimited(uint32_t msgId)
{
    const uint32_t* begin = nullptr;
    const uint32_t* end = nullptr;
    if (requireModule().getAuthLevel() != static_cast<int32_t>(stateLimited) || !limitedMessageIds(begin, end))
        return false;
    const uint32_t* found = std::lower_bound(begin, end, msgId);
    return found != end && *found == msgId;
}

bool AuthClientConnectionImpl::postMessage(uint32_t msgId, CommMsgBody& body)
{
    AppModule& module = requireModule();
    if (isLimited(msgId)) {
        PLog("{ %08X } %s::limited %u", connectionId(), className(), msgId);
        module.reportFunctionalityBlocked(dialogParent(), nullptr);
        OnLimited(msgId);
        return false;
    }
    if (isRegistered() && established) {
        CommClientConnection::post(msgId, body);
        return true;
    }
    pending.push_back(PendingMessage{CommMsgBody(), msgId});
    pending.back().body.moveFrom(body);
    return true;
}

void AuthClientConnectionImpl::post(uint32_t msgId, CommMsgBody& body)
{
    postMessage(msgId, body);
}

uint32_t AuthClientConnectionImpl::greetingState(const CommMsgBody* greeting)
{
    if (!greeting)
        return stateLoggedIn;
    CommMsgParser parser(*greeting);
    uint32_t unused;
    if (greeting->_size() < sizeof unused)
        return stateLoggedIn;
    parser.parseUINT32(unused);
    if (parser.parseEnded())
        return stateLoggedIn;
    CommMsgBody nested;
    parser.parseMsgBody(nested);
    CommMsgParser inner(nested);
    uint32_t code;
    inner.parseUINT32(code);
    if (!inner.parseEnded()) {
        const char* text; // not used
        inner.parseString(text);
    }
    if (code == installValidationCode) {
        openInstallValidation();
        return stateLimited;
    }
    if (std::find(std::begin(limitedCodes), std::end(limitedCodes), code) != std::end(limitedCodes))
        return stateLimited;
    return code == restrictedCode ? stateRestricted : stateLoggedIn;
}

void AuthClientConnectionImpl::connected(const CommMsgBody* greeting)
{
    PLog("{ %08X } %s::connected", connectionId(), className());
    Dialog* waitDialog = findTransferWaitDialog();
    // A greeting that does not parse changes nothing: the messages stay pending.
    const uint32_t state = greetingState(greeting);
    established = true;
    if (pendingLogInMark) {
        pendingLogInMark = false;
        requireModule().setUserFlag36();
    }
    confirmLogIn(state, true);
    std::vector<PendingMessage> sending;
    sending.swap(pending);
    for (PendingMessage& message : sending)
        postMessage(message.msgId, message.body);
    sending.clear();
    OnConnectionEstablished();
    OnConnected();
    destroyDialog(waitDialog);
}

bool AuthClientConnectionImpl::closedOrDisconnected(int errCode, const char* errMsg)
{
    PLog("{ %08X } error %s::closedOrDisconnected %d '%s'", connectionId(), className(), errCode,
         errMsg ? errMsg : "");
    return CommClientConnection::closedOrDisconnected(errCode, errMsg);
}

bool AuthClientConnectionImpl::closed(int errCode, const char* errMsg, const CommMsgBody* errBody)
{
    const char* message = errMsg ? errMsg : "";
    PLog("{ %08X } %s::closedOrDisconnected %d '%s'", connectionId(), className(), errCode, message);
    established = false;
    pending.clear();
    Dialog* waitDialog = findTransferWaitDialog();
    bool finished = true;
    if (errCode == linkLostCode) {
        OnDisconnected();
        // The library reconnects a lost link; a server's close with this code asks the same.
        finished = false;
    } else if (isRetryableCode(errCode) && waitForReconnect(errCode)) {
        finished = false;
    } else {
        if (isRegistered()) {
            PLog("{ %08X } %s::disconnect", connectionId(), className());
            connectionPool().disconnect(*this);
        }
        if (!handleCloseCode(errCode, message))
            reportClose(errCode, message, errBody, waitDialog);
    }
    destroyDialog(waitDialog);
    return finished;
}

void AuthClientConnectionImpl::connectIfLoggedIn(ConnectionCredentials mode)
{
    if (isRegistered()) {
        if (established)
            OnConnected();
        return;
    }
    if (requireModule().getAuthLevel() > 0 || mode == ConnectionCredentials::connectAlways) {
        connect();
        return;
    }
    if (mode == ConnectionCredentials::connectAskLogIn) {
        if (admitLogInPrompt(ConnectionCredentials::connectAskLogIn) && !showLogInPrompt())
            OnClosed(0, nullptr);
        return;
    }
    OnClosed(0, nullptr);
}

void AuthClientConnectionImpl::connect()
{
    if (isRegistered() || !admitLogInPrompt(ConnectionCredentials::connectAlways))
        return;
    const char* address = serverAddress();
    const char* object = serverObject();
    if (address && *address && object && *object) {
        connectionPool().connect(*this, address, object, connectionType());
        PLog("%s::connect", className());
        return;
    }
    PLog("%s::nowhere", className());
    OnClosed(0, nullptr);
}

void AuthClientConnectionImpl::disconnect(bool log)
{
    established = false;
    pending.clear();
    if (!isRegistered())
        return;
    if (log)
        PLog("{ %08X } %s::disconnect", connectionId(), className());
    connectionPool().disconnect(*this);
}

void AuthClientConnectionImpl::logInAgain(const AppModule::AuthCredentials& credentials)
{
    AppModule& module = requireModule();
    module.logOut(this, true, false);
    disconnect(true);
    pendingLogInMark = true;
    module.setAuth(credentials);
    connect();
}

void AuthClientConnectionImpl::setCredentialsAndConnect(const AppModule::AuthCredentials& credentials, bool mark)
{
    pendingLogInMark = mark;
    requireModule().setAuth(credentials);
    connect();
}

void AuthClientConnectionImpl::requestReconnect()
{
    postSignal(reconnectSignal, nullptr);
}

void AuthClientConnectionImpl::composeEncryptedBlock(CommMsgBody& body, const PBlock& plain)
{
    EncryptedFields::composeBlock(guard.get(), body, plain);
}

void AuthClientConnectionImpl::composeEncryptedString(CommMsgBody& body, const char* text)
{
    EncryptedFields::composeString(guard.get(), body, text);
}

void AuthClientConnectionImpl::parseEncryptedBlock(CommMsgParser& parser, PBlock& plain)
{
    EncryptedFields::parseBlock(guard.get(), parser, plain);
}

void AuthClientConnectionImpl::parseEncryptedString(CommMsgParser& parser, PString& text)
{
    EncryptedFields::parseString(guard.get(), parser, text);
}

DialogParentReference AuthClientConnectionImpl::dialogParent()
{
    return DialogParentReference();
}

_CommClientConnectionPool& AuthClientConnectionImpl::connectionPool()
{
    return requireModule().getConnectionPool();
}

bool AuthClientConnectionImpl::admitLogInPrompt(ConnectionCredentials mode)
{
    return requireModule().checkPlayerStatusFirst(*this, mode, dialogParent());
}

bool AuthClientConnectionImpl::limitedMessageIds(const uint32_t*&, const uint32_t*&)
{
    return false;
}

void AuthClientConnectionImpl::OnClosed(int32_t, const char*) {}

bool AuthClientConnectionImpl::handleCloseCode(int32_t, const char*)
{
    return false;
}

bool AuthClientConnectionImpl::waitForReconnect(int32_t)
{
    return false;
}

void AuthClientConnectionImpl::OnLimited(uint32_t) {}

void AuthClientConnectionImpl::confirmLogIn(uint32_t state, bool flag)
{
    requireModule().confirmAuth(this, state, flag);
}

bool AuthClientConnectionImpl::processSignal(int32_t, void*)
{
    return false;
}

bool AuthClientConnectionImpl::processDialogSignal(Dialog*, int32_t)
{
    return false;
}

bool AuthClientConnectionImpl::processTimerSignal(Timer*)
{
    return false;
}

bool AuthClientConnectionImpl::processMenuSignal(HtmlMenu*)
{
    return false;
}

Dialog* AuthClientConnectionImpl::findTransferWaitDialog()
{
    return requireModule().findDialogById(transferWaitDialogId);
}

void AuthClientConnectionImpl::destroyDialog(Dialog* dialog)
{
    Dialog* alive = dialog;
    if (dialog && AppModuleFacade::destroyDialogIfAlive(alive))
        delete dialog;
}

bool AuthClientConnectionImpl::openOwnDialog(int32_t dialogId, const std::function<std::unique_ptr<Dialog>()>& make)
{
    if (AppModuleFacade::activateDialogById(dialogId))
        return true;
    std::unique_ptr<Dialog> dialog = make();
    return AppModuleFacade::openDialog(dialog, dialogParent(), dialogFirstOption, false, nullptr, dialogShowMode,
                                       dialogPlacement) != nullptr;
}

void AuthClientConnectionImpl::openInstallValidation()
{
    if (AppModuleFacade::activateDialogById(installValidationDialogId))
        return;
    std::vector<Dialog*> blocked;
    requireModule().collectDialogsById(functionalityBlockedDialogId, blocked);
    for (Dialog* dialog : blocked)
        destroyDialog(dialog);
    openOwnDialog(installValidationDialogId, [this] {
        return std::make_unique<ValidationInstallId_SMS>(&signalPart(), installValidationDialogId);
    });
}
