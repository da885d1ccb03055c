#include "gui/regulatorconnection.h"

#include <utility>
#include <vector>

#include "gui/clipersistentstorage.h"
#include "gui/lobbymodule.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"

namespace
{
// The close that destroys the queue without onIdle.
constexpr int32_t closedWithoutIdle = 1;

// Holds the connection's parent reference and sends nothing, so that a drained queue lets an
// idle connection go once keepAlive is off.
class _DummySession : public AuthClientConnection::Session
{
public:
    explicit _DummySession(const DialogParentReference& parent) : AuthClientConnection::Session(parent) {}
    bool send(AuthClientConnection&) override { return false; }
};
}

RegulatorConnection::RegulatorConnection(CommClientGuardFactory* guardFactory) : AuthClientConnection(guardFactory)
{
}

RegulatorConnection::~RegulatorConnection()
{
    waitingConnections.clear();
    // The queued sessions end while the connection is whole; on the way out they ask for no news.
    playerStatusConfirmed = false;
    AuthClientConnection::OnClosed(closedWithoutIdle, "");
}

const char* RegulatorConnection::serverAddress()
{
    return AppModule::instance().getRegulatorServer();
}

const char* RegulatorConnection::serverObject()
{
    return AppModule::instance().getRegulatorObject();
}

bool RegulatorConnection::waitForReconnect(int32_t)
{
    return true;
}

bool RegulatorConnection::admitConnection(AuthClientConnectionImpl& connection, ConnectionCredentials mode,
                                          DialogParentReference parent)
{
    if (&connection == this)
        return true;
    auto entry = waitingConnections.find(&connection);
    if (entry != waitingConnections.end() && !entry->second.isAlive()) {
        // A connection that went left its address to this one.
        waitingConnections.erase(entry);
        entry = waitingConnections.end();
    }
    if (entry == waitingConnections.end()) {
        if (playerStatusConfirmed)
            return true;
        PLog("Queueing '%s' connection request", connection.className());
        waitingConnections.emplace(&connection, WeakPtr<AuthClientConnectionImpl>(&connection));
    }
    checkPlayerStatus(std::move(parent), mode);
    return false;
}

void RegulatorConnection::checkPlayerStatus(DialogParentReference parent, ConnectionCredentials mode)
{
    AppModule& module = AppModule::instance();
    if (mode == ConnectionCredentials::connectIfLoggedIn && module.getAuthLevel() < 1)
        return;
    if (statusCheckPending) {
        if (!isRegistered() && sessionCount() != 0)
            kick(mode);
        return;
    }
    if (playerStatusConfirmed)
        return;
    postPlayerStatusCheck(std::move(parent), mode);
}

void RegulatorConnection::onPlayerStatusConfirmed()
{
    playerStatusConfirmed = true;
    if (deferredLogInState != 0) {
        AuthClientConnection::confirmLogIn(deferredLogInState, deferredLogInFlag);
        deferredLogInState = 0;
    }
    if (!AppModule::getLobbyModule().hasLobbyData())
        keepAlive = true;
    while (!waitingConnections.empty()) {
        WeakPtr<AuthClientConnectionImpl> waiting = std::move(waitingConnections.begin()->second);
        waitingConnections.erase(waitingConnections.begin());
        if (AuthClientConnectionImpl* connection = waiting.get())
            connection->connectIfLoggedIn(ConnectionCredentials::connectAlways);
    }
    CliPersistentStorage::instance(true);
}

void RegulatorConnection::confirmLogIn(uint32_t state, bool flag)
{
    deferredLogInState = state;
    deferredLogInFlag = flag;
}

void RegulatorConnection::OnClosed(int32_t code, const char* message)
{
    AuthClientConnection::OnClosed(code, message);
    closeWaitingConnections();
    playerStatusConfirmed = false;
}

void RegulatorConnection::dropWaitingConnections(AuthClientConnectionImpl* origin)
{
    if (origin != this)
        closeWaitingConnections();
    playerStatusConfirmed = false;
}

void RegulatorConnection::closeWaitingConnections()
{
    // Taken out first: a closed connection may ask to connect again from its OnClosed.
    std::vector<WeakPtr<AuthClientConnectionImpl>> closing;
    for (auto& [address, waiting] : waitingConnections)
        closing.push_back(std::move(waiting));
    waitingConnections.clear();
    for (const WeakPtr<AuthClientConnectionImpl>& waiting : closing)
        if (AuthClientConnectionImpl* connection = waiting.get())
            connection->OnClosed(0, nullptr);
}

void RegulatorConnection::endStatusCheck()
{
    statusCheckPending = false;
    if (playerStatusConfirmed)
        AppModule::instance().showLobbyNews();
}

void RegulatorConnection::turnKeepAliveOff(DialogParentReference parent)
{
    if (!keepAlive)
        return;
    keepAlive = false;
    if (isRegistered() && isEstablished()) {
        std::unique_ptr<Session> session = std::make_unique<_DummySession>(parent);
        post(session, ConnectionCredentials::connectIfLoggedIn, false);
    }
}
