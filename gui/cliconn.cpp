#include "gui/cliconn.h"

#include <algorithm>

#include "gui/commclientprocessor.h"
#include "gui/encryptedfields.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// Codes 0..17 after which a connection may keep its queue for the reconnection (1, 3, 4, 5, 8, 9),
// and the one larger such code.
constexpr uint32_t keptCodeMask = 0x33A;
constexpr int keptCodeLimit = 17;
constexpr int keptLargeCode = 3855;
// The link was lost; the library reconnects by itself.
constexpr int linkLostCode = 17;

bool isKeptCode(int code)
{
    return code == keptLargeCode || (code >= 0 && code <= keptCodeLimit && (keptCodeMask >> code & 1) != 0);
}
}

bool ClientConnection::Session::processMessage(ClientConnection&, uint32_t, const CommMsgBody&)
{
    return false;
}

ClientConnection::ClientConnection(CommClientGuardFactory& guardFactory) : CommClientConnection(guardFactory) {}

ClientConnection::~ClientConnection()
{
    destroySessions();
    _CommClientConnectionPool::leaveAtOnce(*this, pool, "ClientConnection::~ClientConnection");
}

void ClientConnection::post(std::unique_ptr<Session>& session, bool replace)
{
    PASSERT(session);
    if (sessions.empty()) {
        sessions.push_back(std::move(session));
    } else {
        const uintptr_t key = session->key();
        const SessionList::iterator before = insertionPoint();
        const SessionList::iterator posted = sessions.insert(before, std::move(session));
        if (key != 0)
            gatherKey(key, before, posted, replace);
    }
    if (!active)
        connect();
    else if (sessions.size() == 1 && !destroying)
        sendNext();
}

ClientConnection::SessionList::iterator ClientConnection::insertionPoint()
{
    // The keyed sessions after the front form the tail of the queue: walking back from the end
    // costs the keyed ones only, however many keyless sessions wait.
    SessionList::iterator point = sessions.end();
    while (std::prev(point) != sessions.begin() && (*std::prev(point))->key() != 0)
        --point;
    return point;
}

void ClientConnection::gatherKey(uintptr_t key, SessionList::iterator from, SessionList::iterator before,
                                 bool replace)
{
    auto hasKey = [key](const std::unique_ptr<Session>& s) { return s->key() == key; };
    const SessionList::iterator first = std::find_if(from, sessions.end(), hasKey);
    if (first == sessions.end() || first == before)
        return;
    const SessionList::iterator last = std::find_if_not(first, sessions.end(), hasKey);
    if (!replace) {
        sessions.splice(before, sessions, first, last);
        return;
    }
    SessionList replaced; // destroyed out of the queue
    replaced.splice(replaced.end(), sessions, first, last);
}

void ClientConnection::promote(uintptr_t key)
{
    if (sessions.empty() || key == 0)
        return;
    const SessionList::iterator head = insertionPoint();
    gatherKey(key, head, head, false);
}

void ClientConnection::sendNext()
{
    active = true;
    while (!sessions.empty()) {
        if (sessions.front()->send(*this))
            return;
        destroyFront();
    }
    if (keepWhenIdle() || !sessions.empty())
        return;
    dropAll();
}

void ClientConnection::dropAll()
{
    active = false;
    destroySessions();
    onIdle();
    disconnect();
}

void ClientConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    if (!sessions.empty() && !sessions.front()->processMessage(*this, msgId, body))
        destroyFront();
    sendNext();
}

// A session is destroyed only once it is out of the queue, so its destructor finds the queue whole.
// What the destructor posts is sent by the step that destroyed it, never twice.
void ClientConnection::destroyFront()
{
    std::unique_ptr<Session> done = std::move(sessions.front());
    sessions.pop_front();
    destroying = true;
    done.reset(); // destructors do not throw
    destroying = false;
}

void ClientConnection::destroySessions()
{
    SessionList doomed;
    doomed.swap(sessions);
}

void ClientConnection::connected()
{
    sendNext();
}

bool ClientConnection::closedOrDisconnected(int errCode, const char* errMsg)
{
    PLog("error %s::closedOrDisconnected %d '%s'", name(), errCode, errMsg ? errMsg : "");
    return CommClientConnection::closedOrDisconnected(errCode, errMsg);
}

bool ClientConnection::closed(int errCode, const char*, const CommMsgBody*)
{
    if (errCode == linkLostCode)
        return false;
    if (isKeptCode(errCode) && keepOnError())
        return false;
    dropAll();
    return true;
}

void ClientConnection::connect()
{
    if (isRegistered())
        return;
    const char* address = serverAddress();
    const char* object = serverObject();
    if (address && *address && object && *object) {
        connectionPool().connect(*this, address, object, connectionType());
        PLog("%s::connect", name());
        return;
    }
    PLog("%s::nowhere", name());
    dropAll();
}

void ClientConnection::disconnect()
{
    if (!isRegistered())
        return;
    PLog("%s::disconnect", name());
    connectionPool().disconnect(*this);
}

_CommClientConnectionPool& ClientConnection::connectionPool()
{
    AppModule* module = AppModule::instanceOrNull();
    PASSERT(module);
    return module->getConnectionPool();
}

void ClientConnection::postSessionMessage(Session&, uint32_t msgId, CommMsgBody& body)
{
    post(msgId, body);
}

void ClientConnection::composeEncryptedBlock(CommMsgBody& body, const PBlock& plain)
{
    EncryptedFields::composeBlock(guard.get(), body, plain);
}

void ClientConnection::composeEncryptedString(CommMsgBody& body, const char* text)
{
    EncryptedFields::composeString(guard.get(), body, text);
}

void ClientConnection::parseEncryptedBlock(CommMsgParser& parser, PBlock& plain)
{
    EncryptedFields::parseBlock(guard.get(), parser, plain);
}

void ClientConnection::parseEncryptedString(CommMsgParser& parser, PString& text)
{
    EncryptedFields::parseString(guard.get(), parser, text);
}
