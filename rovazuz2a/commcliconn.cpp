#include "rovazuz2a/commcliconn.h"

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commusermsgprefix.h"

namespace
{
constexpr uint16_t flagExtended = 0x01;
constexpr uint16_t flagReinstate = 0x02;
constexpr uint8_t maxPriority = 15;
constexpr int closedByPoolCode = 17;
constexpr int clientAuthFailedCode = 2;
constexpr int extendedProtocolCode = 18;
constexpr int negotiationAbortedCode = 1;
// A message 31 as processEmbeddedMessageOnTheFly reads it: three ids, the block length, the
// USERMSG prefix and the first user byte.
constexpr size_t embeddedHeaderSize = 21;

uint32_t idGeneratorSeed()
{
    return static_cast<uint32_t>(PClock::wallTime().sec << 10);
}
} // namespace

CommClientConnectionPool::CommClientConnectionPool(_CommInterface& inter_)
    : inter(&inter_), connections(idGeneratorSeed())
{
}

CommClientConnectionPool::~CommClientConnectionPool()
{
    // The connections outlive their pool: leave none pointing at it.
    connections.forEach([](uint32_t, CommClientConnection* conn) { conn->pool = nullptr; });
}

void CommClientConnectionPool::_post(_CommMsg& msg)
{
    inter->_post(msg);
}

void CommClientConnectionPool::_postTimer(uint8_t type, uint32_t thisId, int msec)
{
    CommMsgBody body;
    body.composeUINT32(thisId);
    _CommMsg msg(type, 0, body);
    inter->_postTimer(msg, msec);
}

void CommClientConnectionPool::connect(CommClientConnection& conn, const char* server, const char* serverObject,
                                       const char* connType)
{
    PASSERT(conn.pool == nullptr);
    conn.pool = this;
    conn.server.assign(server);
    conn.serverObject.assign(serverObject);
    conn.connType.assign(connType);
    conn.peerId = 0;
    conn.sessionId = static_cast<uint32_t>(PClock::wallTime().usec);
    conn.thisId = connections.add(&conn);
    conn.highPriorityTransit = false;
    conn.guardAuth = conn.guardFactory->createAuth();
    if (connected)
        _sendConnectRequest(conn);
    else
        conn.state = CommClientConnection::_StateConnIdle;
}

void CommClientConnectionPool::_sendConnectRequest(CommClientConnection& conn)
{
    CommMsgBody body;
    body.composeUINT32(conn.thisId)
        .composeString(conn.server.c_str())
        .composeString(conn.serverObject.c_str())
        .composeString(conn.connType.c_str());
    conn.guardFactory->composeGuardNames(body);
    body.composeString("").composeString("");
    uint16_t flags = 0;
    if (conn.version == 1) {
        conn._resetExtendedState();
        flags = flagExtended;
        body.composeUINT32(conn.thisId).composeUINT32(0);
        _postTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, conn.thisId,
                   static_cast<int>(static_cast<CommClientConnectionEx&>(conn).getTimerPeriod()));
    }
    conn.state = CommClientConnection::_StateConnRequestSent;
    conn.peerId = 0;
    conn.highPriorityTransit = false;
    _CommMsg msg(_COMM_MSGTYPE_CONNECT_REQUEST, conn.priority, body);
    msg.flags = flags;
    _post(msg);
}

void CommClientConnectionPool::_reconnect(CommClientConnection& conn)
{
    connections.remove(conn.thisId);
    conn.thisId = connections.add(&conn);
    _sendConnectRequest(conn);
}

void CommClientConnectionPool::_scheduleReconnect(CommClientConnection& conn)
{
    PASSERT(conn.state >= CommClientConnection::_StateConnClientFatalError &&
            conn.state <= CommClientConnection::_StateConnIdle);
    _postTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER, conn.thisId, reconnectDelay);
}

void CommClientConnectionPool::_sendClientError(CommClientConnection& conn, int errCode, const char* errMsg)
{
    CommMsgBody body;
    body.composeUINT32(conn.peerId).composeUINT32(conn.thisId).composeUINT16(static_cast<uint16_t>(errCode));
    body.composeString(errMsg);
    conn._postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, body);
}

void CommClientConnectionPool::_clientFatalError(CommClientConnection& conn, int errCode, const char* errMsg)
{
    _sendClientError(conn, errCode, errMsg);
    conn.state = CommClientConnection::_StateConnClientFatalError;
    PLog("CommClientConnectionPool: ClientFatalError: %02X, %s", errCode, errMsg);
    conn._resetExtendedState();
    if (!conn._safeClosed(errCode, errMsg, nullptr))
        _scheduleReconnect(conn);
}

void CommClientConnectionPool::disconnect(CommClientConnection& conn)
{
    if (conn.pool == nullptr) {
        PLog("CommClientConnectionPool::disconnect: connection not foud");
        return;
    }
    PASSERT(conn.pool == this);
    switch (conn.state) {
    case CommClientConnection::_StateConnRequestSent:
    case CommClientConnection::_StateConnPeerAssigned:
    case CommClientConnection::_StateConnGuardNegotiation:
        _sendClientError(conn, negotiationAbortedCode,
                         "Connection aborted by client side software during negotiation phase");
        break;
    case CommClientConnection::_StateConnOk: {
        CommMsgBody body;
        conn._composeIds(body);
        conn._postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, body);
        break;
    }
    default:
        break;
    }
    _unregister(conn);
}

void CommClientConnectionPool::_unregister(CommClientConnection& conn)
{
    connections.remove(conn.thisId);
    conn.guardAuth.reset();
    conn.guard.reset();
    conn.server.assign("");
    conn.serverObject.assign("");
    conn.connType.assign("");
    if (conn.version == 1)
        conn._resetExtendedState();
    conn.pool = nullptr;
}

CommClientConnection* CommClientConnectionPool::firstConnection(int& pos) const
{
    pos = -1;
    return nextConnection(pos);
}

CommClientConnection* CommClientConnectionPool::nextConnection(int& pos) const
{
    CommClientConnection* found = nullptr;
    int foundPos = -1;
    const int bits = __builtin_ctz(connections.slots());
    connections.forEach([&](uint32_t id, CommClientConnection* conn) {
        const int slot = static_cast<int>(_PlibIdMapBase::slotOf(id, bits));
        if (slot > pos && (found == nullptr || slot < foundPos)) {
            found = conn;
            foundPos = slot;
        }
    });
    if (found)
        pos = foundPos;
    return found;
}

CommClientConnection* CommClientConnectionPool::_getConn(uint32_t thisId, uint8_t msgType)
{
    CommClientConnection* conn = connections.find(thisId);
    if (conn == nullptr) {
        PLog("CommClientConnectionPool: msg type=%02X for unknown connId=%08X - ignored", msgType, thisId);
        return nullptr;
    }
    if (conn->thisId != thisId) {
        PLog("CommClientConnectionPool::_getConn(%08X,%02X), thisId != conn->thisId(%08X). Connection %s/%s/%s, "
             "peerId=%08X, state=%d, priority=%d, sessionId=%08X",
             thisId, msgType, conn->thisId, conn->server.c_str(), conn->serverObject.c_str(), conn->connType.c_str(),
             conn->peerId, conn->state, conn->priority, conn->sessionId);
        PASSERT(false);
    }
    return conn;
}

bool CommClientConnectionPool::_peerMatches(const CommClientConnection& conn, uint8_t msgType, uint32_t msgPeerId) const
{
    if (msgPeerId == conn.peerId)
        return true;
    PLog("CommClientConnectionPool: msg type=%02X for connId=%08X with msg.peerId=%08X != conn.peerId=%08X - ignored",
         msgType, conn.thisId, msgPeerId, conn.peerId);
    return false;
}

bool CommClientConnectionPool::_sessionMatches(const CommClientConnection& conn, uint8_t msgType,
                                               uint32_t msgSessionId) const
{
    if (msgSessionId == conn.sessionId)
        return true;
    PLog("CommClientConnectionPool: msg type=%02X for connId=%08X with msg.sessionId=%08X != conn.sessionId=%08X - "
         "ignored",
         msgType, conn.thisId, msgSessionId, conn.sessionId);
    return false;
}

bool CommClientConnectionPool::_inState(const CommClientConnection& conn, int expected, const char* msgName) const
{
    if (conn.state == expected)
        return true;
    PLog("CommClientConnectionPool: unexpected %s msg for connId=%08X in state=%d - ignored", msgName, conn.thisId,
         conn.state);
    return false;
}

void CommClientConnectionPool::_logIncorrectVersion(uint32_t thisId) const
{
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED msg for connId=%08X , incorrect "
         "version of connection - ignored",
         thisId);
}

void CommClientConnectionPool::_takePriority(CommClientConnection& conn, uint8_t granted, const char* msgName)
{
    if (granted > maxPriority) {
        PLog("CommClientConnectionPool: invalid priority=%d in %s for connId=%08X - ignored", granted, msgName,
             conn.thisId);
        return;
    }
    conn.priority = granted;
}

bool CommClientConnectionPool::processMessage(_CommMsg& msg)
{
    CommMsgParser parser(msg.body);
    switch (msg.type) {
    case _COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX:
        _onTimerEx(parser);
        return true;
    case _COMM_MSGTYPE_CLICONNPOOL_TIMER:
        _onReconnectTimer(parser);
        return true;
    case _COMM_MSGTYPE_PHYSICAL_CONNECT:
        _onPhysicalConnect();
        return false;
    default:
        break;
    }
    if (!connected) {
        PLog("CommClientConnectionPool: msgType = %02X when !connected - ignored", msg.type);
        return false;
    }
    switch (msg.type) {
    case _COMM_MSGTYPE_PHYSICAL_DISCONNECT:
        _onPhysicalDisconnect();
        return false;
    case _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED:
        _onAccepted(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED:
        _onGranted(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE:
        _onAddResponse(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED: {
        _GrantHeader h;
        parser.parseUINT32(h.thisId).parseUINT32(h.peerId).parseUINT32(h.sessionId).parseBYTE(h.priority);
        PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED: thisId=%08X peerId=%08X "
             "sessionId=%08X priority=%d",
             h.thisId, h.peerId, h.sessionId, h.priority);
        if (msg.flags & flagReinstate)
            _onReinstated(parser, h);
        else
            _onGuardGranted(msg, parser, h);
        return true;
    }
    case _COMM_MSGTYPE_CONNECT_SERVER_USERMSG:
        _onUserMsg(msg, parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT:
        _onServerDisconnect(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_SERVER_ERROR:
        _onServerError(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR:
        _onServerFatalError(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT:
        _onTransitDisconnect(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT:
        _onHighPriorityTransitDisconnect(parser);
        return true;
    case _COMM_MSGTYPE_CONNQUALITY_CLIUPDATE:
    case _COMM_MSGTYPE_CONNQUALITY_SRVMONITOR:
    case _COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE:
        _onQualityMessage(msg.type, parser);
        return true;
    default:
        return false;
    }
}

void CommClientConnectionPool::_onTimerEx(CommMsgParser& parser)
{
    uint32_t thisId;
    parser.parseUINT32(thisId);
    CommClientConnection* conn = connections.find(thisId);
    if (conn == nullptr) {
        PLog("CommClientConnectionPool: _COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX msg for unknown connId=%08X - "
             "ignored",
             thisId);
        return;
    }
    PASSERT(conn->version == 1);
    if (!static_cast<CommClientConnectionEx*>(conn)->processTimer() && connected) {
        conn->state = CommClientConnection::_StateConnPeerAssigned;
        conn->_safeClosed(closedByPoolCode, "", nullptr);
    }
}

void CommClientConnectionPool::_onReconnectTimer(CommMsgParser& parser)
{
    uint32_t thisId;
    parser.parseUINT32(thisId);
    CommClientConnection* conn = connections.find(thisId);
    if (conn == nullptr) {
        PLog("CommClientConnectionPool: timer msg for unknown connId=%08X - ignored", thisId);
        return;
    }
    if (connected)
        _reconnect(*conn);
}

void CommClientConnectionPool::_onPhysicalConnect()
{
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_PHYSICAL_CONNECT");
    if (connected) {
        PLog("CommClientConnectionPool: _COMM_MSGTYPE_PHYSICAL_CONNECT in connected state - ignored");
        return;
    }
    std::vector<CommClientConnection*> all;
    connections.forEach([&](uint32_t, CommClientConnection* conn) { all.push_back(conn); });
    for (CommClientConnection* conn : all)
        _reconnect(*conn);
    connected = true;
}

void CommClientConnectionPool::_onPhysicalDisconnect()
{
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_PHYSICAL_DISCONNECT");
    std::vector<CommClientConnection*> all;
    connections.forEach([&](uint32_t, CommClientConnection* conn) { all.push_back(conn); });
    for (CommClientConnection* conn : all) {
        conn->state = CommClientConnection::_StateConnIdle;
        conn->_safeClosed(closedByPoolCode, "", nullptr);
    }
    connected = false;
}

void CommClientConnectionPool::_onAccepted(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED: thisId=%08X peerId=%08X", thisId, peerId);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
    if (conn == nullptr || !_inState(*conn, CommClientConnection::_StateConnRequestSent,
                                     "_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED"))
        return;
    conn->peerId = peerId;
    conn->state = CommClientConnection::_StateConnPeerAssigned;
}

void CommClientConnectionPool::_onGranted(CommMsgParser& parser)
{
    static const char* const name = "_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED";
    uint32_t thisId;
    uint32_t peerId;
    uint8_t grantedPriority;
    const char* guardName;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseBYTE(grantedPriority).parseString(guardName);
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED: thisId=%08X peerId=%08X priority=%d", thisId,
         peerId, grantedPriority);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED);
    if (conn == nullptr)
        return;
    if (conn->state == CommClientConnection::_StateConnRequestSent) {
        conn->peerId = peerId;
        conn->state = CommClientConnection::_StateConnPeerAssigned;
    }
    if (!_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, peerId) ||
        !_inState(*conn, CommClientConnection::_StateConnPeerAssigned, name))
        return;
    if (conn->version == 1 && static_cast<CommClientConnectionEx*>(conn)->isInTransit()) {
        conn->_resetExtendedState();
        conn->_safeClosed(closedByPoolCode, "", nullptr);
    }
    conn->guard.reset();
    conn->guard = conn->guardFactory->createGuard(guardName, conn->guardAuth.get());
    if (!conn->guard) {
        PLog("CommClientConnectionPool: unknown guard name='%s' for connId=%08X - ignored", guardName, thisId);
        return;
    }
    _takePriority(*conn, grantedPriority, name);
    ++conn->sessionId;
    CommMsgBody body;
    conn->_composeIds(body);
    conn->guard->composeFirstRequest(body);
    conn->state = CommClientConnection::_StateConnGuardNegotiation;
    conn->_postMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, body);
}

void CommClientConnectionPool::_onAddResponse(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint32_t sessionId;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(sessionId);
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE: thisId=%08X peerId=%08X sessionId=%08X",
         thisId, peerId, sessionId);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE);
    if (conn == nullptr || !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE, peerId) ||
        !_sessionMatches(*conn, _COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE, sessionId) ||
        !_inState(*conn, CommClientConnection::_StateConnGuardNegotiation, "_COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE"))
        return;
    PASSERT(conn->guard);
    CommMsgBody body;
    conn->_composeIds(body);
    if (conn->guard->processAddResponse(body, parser))
        conn->_postMsg(_COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST, body);
    else
        _clientFatalError(*conn, clientAuthFailedCode, "Client-side authentication failed");
}

void CommClientConnectionPool::_onGuardGranted(_CommMsg& msg, CommMsgParser& parser, const _GrantHeader& h)
{
    static const char* const name = "_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED";
    const uint32_t thisId = h.thisId;
    const uint32_t peerId = h.peerId;
    const uint32_t sessionId = h.sessionId;
    const uint8_t grantedPriority = h.priority;
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
    if (conn == nullptr || !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, peerId) ||
        !_sessionMatches(*conn, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, sessionId) ||
        !_inState(*conn, CommClientConnection::_StateConnGuardNegotiation, name))
        return;
    PASSERT(conn->guard);
    const bool extended = (msg.flags & flagExtended) != 0;
    uint32_t serverId = 0;
    uint32_t clientId = 0;
    CommMsgBody info;
    bool hasInfo = false;
    for (CommGrantField field : commGrantLayout) {
        switch (field) {
        case CommGrantField::extendedIds:
            if (extended)
                parser.parseUINT32(serverId).parseUINT32(clientId);
            break;
        case CommGrantField::guardData:
            if (!conn->guard->processGranted(parser)) {
                _clientFatalError(*conn, clientAuthFailedCode, "Client-side authentication failed");
                return;
            }
            _takePriority(*conn, grantedPriority, name);
            break;
        case CommGrantField::connectionInfo:
            if (!parser.parseEnded()) {
                parser.parseMsgBody(info);
                hasInfo = true;
            }
            break;
        }
    }
    // The guard has had its say and the priority is taken before the form is checked.
    if (extended) {
        if (conn->version != 1) {
            _logIncorrectVersion(thisId);
            return;
        }
        if (clientId != conn->thisId) {
            PLog("CommClientConnectionPool: grant for connId=%08X names clientId=%08X", thisId, clientId);
            _clientFatalError(*conn, extendedProtocolCode, "Incorrect parameters of extended protocol");
            return;
        }
        static_cast<CommClientConnectionEx*>(conn)->numbering.setOtherId(serverId);
    }
    conn->state = CommClientConnection::_StateConnOk;
    conn->_safeConnected(hasInfo ? &info : nullptr);
    if (conn->qualityMonitored && conn->state == CommClientConnection::_StateConnOk)
        conn->_sendMonitorRequest();
}

void CommClientConnectionPool::_onReinstated(CommMsgParser& parser, const _GrantHeader& h)
{
    static const char* const name = "_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED";
    const uint32_t thisId = h.thisId;
    const uint32_t peerId = h.peerId;
    const uint8_t grantedPriority = h.priority;
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
    if (conn == nullptr)
        return;
    if (conn->version != 1) {
        _logIncorrectVersion(thisId);
        return;
    }
    CommClientConnectionEx& ex = static_cast<CommClientConnectionEx&>(*conn);
    uint32_t serverId;
    uint32_t clientId;
    uint32_t heldNumber;
    parser.parseUINT32(serverId).parseUINT32(clientId).parseUINT32(heldNumber);
    if (!ex.isInTransit()) {
        ex.state = CommClientConnection::_StateConnClientFatalError;
        _sendClientError(ex, extendedProtocolCode, "Client has already closed connection");
        _scheduleReconnect(ex);
        return;
    }
    ex.numbering.setOtherId(serverId);
    if (ex.state == CommClientConnection::_StateConnRequestSent) {
        ex.peerId = peerId;
        ex.state = CommClientConnection::_StateConnPeerAssigned;
    }
    if (!_peerMatches(ex, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, peerId) ||
        !_inState(ex, CommClientConnection::_StateConnPeerAssigned, name))
        return;
    _takePriority(ex, grantedPriority, name);
    ex.state = CommClientConnection::_StateConnOk;
    ex.numbering.endTransit();
    if (ex.qualityMonitored)
        ex._sendMonitorRequest();
    ex._postWaitingRequests(heldNumber);
}

void CommClientConnectionPool::_onUserMsg(_CommMsg& msg, CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint32_t sessionId;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(sessionId);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG);
    if (conn == nullptr || !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG, peerId) ||
        !_sessionMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG, sessionId) ||
        !_inState(*conn, CommClientConnection::_StateConnOk, "_COMM_MSGTYPE_CONNECT_SERVER_USERMSG"))
        return;
    if (conn->version == 1) {
        static_cast<CommClientConnectionEx*>(conn)->_processUserMessage(parser);
        return;
    }
    PASSERT(conn->guard);
    if (conn->guard->isPassThrough()) {
        parser.skip(4); // the block length: the rest of the body is the block
        msg.body._skipPrefix(commUserMsgHeadSize);
        const uint32_t msgId = parseUserMsgPrefix(msg.body);
        conn->_safeProcessMessage(msgId, msg.body);
        return;
    }
    CommMsgBody user;
    conn->guard->unwrapUserMsg(user, parser);
    const uint32_t msgId = parseUserMsgPrefix(user);
    conn->_safeProcessMessage(msgId, user);
}

void CommClientConnectionPool::_onServerDisconnect(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint32_t sessionId;
    uint16_t errCode = 0;
    const char* errMsg = "Connection closed by server side";
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(sessionId);
    if (!parser.parseEnded())
        parser.parseUINT16(errCode).parseString(errMsg);
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT: thisId=%08X peerId=%08X sessionId=%08X",
         thisId, peerId, sessionId);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT);
    if (conn == nullptr || !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT, peerId) ||
        !_sessionMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT, sessionId) ||
        !_inState(*conn, CommClientConnection::_StateConnOk, "_COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT"))
        return;
    conn->state = CommClientConnection::_StateConnClosed;
    conn->_resetExtendedState();
    if (!conn->_safeClosed(errCode, errMsg, nullptr))
        _scheduleReconnect(*conn);
}

void CommClientConnectionPool::_onServerError(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint16_t errCode;
    const char* errMsg;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT16(errCode).parseString(errMsg);
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_SERVER_ERROR: thisId=%08X peerId=%08X errCode=%02X "
         "errMsg='%s'",
         thisId, peerId, errCode, errMsg);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_SERVER_ERROR);
    if (conn == nullptr || (peerId != 0 && !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_ERROR, peerId)))
        return;
    conn->state = CommClientConnection::_StateConnIdle;
    conn->_resetExtendedState();
    conn->_safeClosed(closedByPoolCode, "", nullptr);
    if (connected)
        _scheduleReconnect(*conn);
}

void CommClientConnectionPool::_onServerFatalError(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint16_t errCode;
    const char* errMsg;
    CommMsgBody errBody;
    bool hasBody = false;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT16(errCode).parseString(errMsg);
    if (!parser.parseEnded()) {
        parser.parseMsgBody(errBody);
        hasBody = true;
    }
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR: thisId=%08X peerId=%08X errCode=%02X "
         "errMsg='%s'",
         thisId, peerId, errCode, errMsg);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR);
    if (conn == nullptr || (peerId != 0 && !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, peerId)))
        return;
    conn->state = CommClientConnection::_StateConnServerFatalError;
    PLog("CommClientConnectionPool: ServerFatalError: %02X, %s", errCode, errMsg);
    conn->_resetExtendedState();
    if (!conn->_safeClosed(errCode, errMsg, hasBody ? &errBody : nullptr))
        _scheduleReconnect(*conn);
}

void CommClientConnectionPool::_onTransitDisconnect(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT: thisId=%08X peerId=%08X", thisId,
         peerId);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT);
    if (conn == nullptr ||
        (peerId != 0 && !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, peerId)))
        return;
    if (conn->version == 1 && conn->state == CommClientConnection::_StateConnOk) {
        static_cast<CommClientConnectionEx*>(conn)->_startTransit();
        return;
    }
    conn->state = CommClientConnection::_StateConnPeerAssigned;
    conn->_resetExtendedState();
    conn->_safeClosed(closedByPoolCode, "", nullptr);
}

void CommClientConnectionPool::_onHighPriorityTransitDisconnect(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    PLog("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT: thisId=%08X "
         "peerId=%08X",
         thisId, peerId);
    CommClientConnection* conn = _getConn(thisId, _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT);
    if (conn == nullptr ||
        (peerId != 0 && !_peerMatches(*conn, _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT, peerId)))
        return;
    conn->highPriorityTransit = true;
}

void CommClientConnectionPool::_onQualityMessage(uint8_t type, CommMsgParser& parser)
{
    static const struct
    {
        uint8_t type;
        const char* name;
    } names[] = {
        {_COMM_MSGTYPE_CONNQUALITY_CLIUPDATE, "_COMM_MSGTYPE_CONNQUALITY_CLIUPDATE"},
        {_COMM_MSGTYPE_CONNQUALITY_SRVMONITOR, "_COMM_MSGTYPE_CONNQUALITY_SRVMONITOR"},
        {_COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, "_COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE"},
    };
    const char* name = "";
    for (const auto& row : names) {
        if (row.type == type)
            name = row.name;
    }
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    CommClientConnection* conn = _getConn(thisId, type);
    if (conn == nullptr || !_peerMatches(*conn, type, peerId) ||
        !_inState(*conn, CommClientConnection::_StateConnOk, name))
        return;
    if (type == _COMM_MSGTYPE_CONNQUALITY_CLIUPDATE) {
        uint8_t quality;
        parser.parseBYTE(quality);
        conn->_safeQualityUpdated(quality);
    }
    else if (type == _COMM_MSGTYPE_CONNQUALITY_SRVMONITOR)
        conn->_safeQualityRequest();
    else
        conn->_safeKeepAliveRequest();
}

void CommClientConnectionPool::processEmbeddedMessageOnTheFly(_CommMsg& msg, uint32_t msgId,
                                                              CommEmbeddedMessageOnTheFlyCallback& cb)
{
    if (msg.type != _COMM_MSGTYPE_CONNECT_SERVER_USERMSG)
        return;
    if (msg.body._size() < embeddedHeaderSize)
        throw PParserError("CommClientConnectionPool::processEmbeddedMessageOnTheFly: message too short");
    // A user message with an empty body embeds nothing; it goes on to its connection untouched.
    if (msg.body._size() == embeddedHeaderSize)
        return;
    const uint8_t* p = msg.body._readPtr();
    if (read_u32_be(p + commUserMsgHeadSize) != msgId)
        return;
    _CommMsg peek;
    peek.type = p[embeddedHeaderSize];
    peek.priority = 255;
    peek.body.moveFrom(msg.body);
    peek.body._skipPrefix(embeddedHeaderSize + 1);
    // The message gets its body back whatever the callback does.
    struct Restore
    {
        _CommMsg& from;
        _CommMsg& to;
        ~Restore()
        {
            from.body._createPrefix(embeddedHeaderSize + 1);
            to.body.moveFrom(from.body);
        }
    } restore{peek, msg};
    cb.processMessage(peek);
}
