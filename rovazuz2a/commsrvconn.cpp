#include "rovazuz2a/commsrvconn.h"

#include <cstring>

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

constexpr uint16_t unknownTypeCode = 5;
constexpr uint16_t noGuardCode = 6;
constexpr uint16_t transitCode = 17;
constexpr uint16_t extendedCode = 18;
constexpr const char* extendedParamsText = "Incorrect parameters of extended protocol";

// The id generator's seed: the current time in seconds shifted left by 10.
uint32_t idSeed()
{
    return static_cast<uint32_t>(PClock::wallTime().sec) << 10;
}
} // namespace

CommServerConnectionPool::CommServerConnectionPool(_CommInterface& inter_)
    : inter(&inter_), connections(idSeed()), now(static_cast<time_t>(PClock::wallTime().sec))
{
    localtime_r(&now, &nowLocal);
}

CommServerConnectionPool::~CommServerConnectionPool()
{
    std::vector<CommServerConnection*> all;
    connections.forEach([&](uint32_t, CommServerConnection* conn) { all.push_back(conn); });
    for (CommServerConnection* conn : all) {
        connections.remove(conn->thisId_);
        conn->pool = nullptr;
        delete conn;
    }
    preConnections.clear();
    retired.clear();
    recordFile.close();
}

void CommServerConnectionPool::registerFactory(const char* connType, CommServerConnectionFactory& factory)
{
    factories.emplace(connType, &factory);
}

void CommServerConnectionPool::unregisterFactory(const char* connType)
{
    if (factories.erase(connType) == 0)
        PLog("CommServerConnectionPool::unregisterFactory - factory '%s' bot foun d, ignore", connType);
}

bool CommServerConnectionPool::unknownConnType(const CommMsgBody&, const char*)
{
    return false;
}

void CommServerConnectionPool::_post(_CommMsg& msg)
{
    inter->_post(msg);
}

void CommServerConnectionPool::_postTimer(_CommMsg& msg, int msec)
{
    inter->_postTimer(msg, msec);
}

CommServerConnection* CommServerConnectionPool::getConnection(uint32_t thisId) const
{
    if (thisId == 0)
        return nullptr;
    CommServerConnection* conn = connections.find(thisId);
    PASSERT(conn == nullptr || conn->thisId_ == thisId);
    return conn;
}

CommServerConnection* CommServerConnectionPool::_connAt(int& index) const
{
    // Every id sits in its home slot, so the slot of a connection follows from its id.
    const uint32_t mask = connections.slots() - 1;
    CommServerConnection* next = nullptr;
    uint32_t nextSlot = 0;
    connections.forEach([&](uint32_t id, CommServerConnection* conn) {
        const uint32_t slot = (id * 214013u) & mask;
        if (static_cast<int64_t>(slot) >= index && (!next || slot < nextSlot)) {
            next = conn;
            nextSlot = slot;
        }
    });
    if (next)
        index = static_cast<int>(nextSlot);
    return next;
}

CommServerConnection* CommServerConnectionPool::firstConnection(int& index) const
{
    index = 0;
    return _connAt(index);
}

CommServerConnection* CommServerConnectionPool::nextConnection(int& index) const
{
    ++index;
    return _connAt(index);
}

uint32_t CommServerConnectionPool::tickCount()
{
    return static_cast<uint32_t>(PClock::monotonicUsec() / 1000);
}

bool CommServerConnectionPool::_processMessage(_CommMsg& msg)
{
    PASSERT(inter);
    retired.clear();
    struct RetireAfter
    {
        std::vector<std::unique_ptr<CommServerConnection>>& retired;
        ~RetireAfter() { retired.clear(); }
    } retireAfter{retired};

    if (connected && msg.type == _COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX) {
        CommMsgParser parser(msg.body);
        _onTimerEx(parser);
        return true;
    }
    if (!connected && msg.type != _COMM_MSGTYPE_PHYSICAL_CONNECT) {
        PLog("CommServerConnectionPool: msgType = %02X when !connected - ignored", msg.type);
        return false;
    }
    _updateTime();
    _recordOrReplay(msg);
    CommMsgParser parser(msg.body);
    switch (msg.type) {
    case _COMM_MSGTYPE_PHYSICAL_CONNECT:
        _onPhysicalConnect();
        return false;
    case _COMM_MSGTYPE_PHYSICAL_DISCONNECT:
        _onPhysicalDisconnect();
        return false;
    case _COMM_MSGTYPE_CONNECT_REQUEST:
        _onConnectRequest(msg);
        return true;
    case _COMM_MSGTYPE_CONNECT_GUARD_REQUEST:
        _onGuardRequest(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST:
        _onGuardAddRequest(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG:
        _onUserMsg(msg, parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT:
        _onClientDisconnect(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_CLIENT_ERROR:
        _onClientError(parser);
        return true;
    case _COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT:
        _onTransitDisconnect(parser, false);
        return true;
    case _COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT:
        _onTransitDisconnect(parser, true);
        return true;
    case _COMM_MSGTYPE_CONNQUALITY_CLIMONITOR:
    case _COMM_MSGTYPE_CONNQUALITY_SRVUPDATE:
    case _COMM_MSGTYPE_CONNQUALITY_SRVISALIVE:
        _onQuality(msg.type, parser);
        return true;
    default:
        return false;
    }
}

void CommServerConnectionPool::_onTimerEx(CommMsgParser& parser)
{
    uint32_t thisId;
    parser.parseUINT32(thisId);
    CommServerConnection* conn = connections.find(thisId);
    if (!conn) {
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX msg for unknown connId=%08X - "
             "ignored",
             thisId);
        return;
    }
    PASSERT(conn->protocolKind == 1);
    if (!static_cast<CommServerConnectionEx*>(conn)->processTimer())
        _closeAndDelete(conn, transitCode, "");
}

void CommServerConnectionPool::_onPhysicalConnect()
{
    PLog("CommServerConnectionPool: _COMM_MSGTYPE_PHYSICAL_CONNECT");
    if (connected)
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_PHYSICAL_CONNECT in connected state - ignored");
    else
        connected = true;
}

void CommServerConnectionPool::_onPhysicalDisconnect()
{
    PLog("CommServerConnectionPool: _COMM_MSGTYPE_PHYSICAL_DISCONNECT");
    std::vector<CommServerConnection*> all;
    connections.forEach([&](uint32_t, CommServerConnection* conn) { all.push_back(conn); });
    PASSERT(static_cast<int>(all.size()) == connections.size());
    for (CommServerConnection* conn : all)
        if (conn->pool == this)
            _closeAndDelete(conn, transitCode, "");
    connected = false;
}

void CommServerConnectionPool::_closeAndDelete(CommServerConnection* conn, int errCode, const char* errMsg)
{
    conn->_safeClosedOrDisconnected(errCode, errMsg);
    if (conn->pool == this) // the callback may have disconnected it already
        _delConn(conn);
}

void CommServerConnectionPool::_sendFatal(uint32_t peerId, uint16_t errCode, const char* errMsg)
{
    CommMsgBody body;
    body.composeUINT32(peerId).composeUINT32(0).composeUINT16(errCode).composeString(errMsg);
    _CommMsg msg(_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, refusalPriority, body);
    _post(msg);
}

void CommServerConnectionPool::_onConnectRequest(_CommMsg& msg)
{
    CommMsgParser parser(msg.body);
    uint32_t peerId;
    parser.parseUINT32(peerId);
    if ((msg.flags & (flagExtended | flagReinstate)) == (flagExtended | flagReinstate)) {
        _onReinstate(parser, peerId);
        return;
    }
    const uint32_t thisId = _installConnection(msg, parser, peerId);
    if (recordFile.isOpen())
        _recordInt32(static_cast<int32_t>(thisId));
}

// Reads the rest of a new connect request; answers the new connection's id, or 0 when the request
// was refused for its type or for want of a guard.
uint32_t CommServerConnectionPool::_installConnection(_CommMsg& msg, CommMsgParser& parser, uint32_t peerId)
{
    const char *server, *serverObject, *connType, *name;
    parser.parseString(server).parseString(serverObject).parseString(connType);
    std::vector<const char*> guardNames;
    for (parser.parseString(name); *name; parser.parseString(name))
        guardNames.push_back(name);
    std::vector<const char*> via;
    for (parser.parseString(name); *name; parser.parseString(name)) {
        PLog("CommServerConnectionPool: Incoming connection via '%s'", name);
        via.push_back(name);
    }

    auto factory = factories.find(connType);
    if (factory == factories.end() && unknownConnType(msg.body, connType))
        factory = factories.find(connType);
    if (factory == factories.end()) {
        PLog("CommServerConnectionPool: Connection ('%s'/'%s'/'%s') denied (unknown connType)", server, serverObject,
             connType);
        _sendFatal(peerId, unknownTypeCode, "Unknown connection type");
        return 0;
    }
    CommServerConnectionFactory& f = *factory->second;
    std::unique_ptr<CommServerGuard> guard;
    for (CommServerGuardFactory* gf : f.guardFactories)
        if ((guard = gf->createGuard(guardNames, &f)))
            break;
    if (!guard) {
        PLog("CommServerConnectionPool: Connection ('%s'/'%s'/'%s') denied (no acceptable guard)", server,
             serverObject, connType);
        _sendFatal(peerId, noGuardCode, "No acceptable guard");
        return 0;
    }

    CommServerConnection* conn = f.createConnection().release();
    PASSERT(conn);
    conn->state = CommServerConnection::_StateCreated;
    if (msg.priority == CommServerConnectionFactory::defaultPriorityValue || !f.acceptClientPriority) {
        conn->priority_ = f.defaultPriority;
        conn->grantedPriority = f.defaultGrantedPriority;
    } else {
        conn->priority_ = conn->grantedPriority = msg.priority;
    }
    conn->thisId_ = connections.add(conn);
    conn->peerId_ = peerId;
    conn->sessionId_ = 0;
    conn->pool = this;
    conn->guard = std::move(guard);
    conn->connType.assign(connType);
    conn->server.assign(server);
    conn->serverObject.assign(serverObject);
    conn->guard->setConnection(conn);
    // A second request from the same client id never takes the first one's entry; it finds no
    // entry of its own when it leaves the map.
    conn->inPreConnections = true;
    preConnections.emplace(peerId, conn);
    for (const char* v : via)
        conn->viaNames.emplace_back(v);
    const uint32_t thisId = conn->thisId_;

    const bool extended = (msg.flags & flagExtended) != 0;
    if (!extended && conn->protocolKind == 1) {
        PLog("CommServerConnectionPool: Connection ('%s'/'%s'/'%s') denied (incorrect type of server connection)",
             server, serverObject, connType);
        _sendFatal(peerId, extendedCode, "Incorrect type of serverconnection");
        _delConn(conn);
        return thisId;
    }
    if (extended) {
        const char* failure = nullptr;
        uint32_t clientId = 0, serverId = 0;
        if (parser.parseEnded()) {
            PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error install connection: peerId=%08X "
                 "server='%s' serverObject='%s' connType='%s' - parse ended",
                 peerId, server, serverObject, connType);
            failure = "ended";
        } else {
            parser.parseUINT32(clientId).parseUINT32(serverId);
            if (serverId != 0) {
                PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error install connection: peerId=%08X "
                     "server='%s' serverObject='%s' connType='%s' clientId=%X, serverId=%X not zero",
                     peerId, server, serverObject, connType, clientId, serverId);
                failure = "serverId";
            } else if (conn->protocolKind != 1) {
                PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error install connection: peerId=%08X "
                     "server='%s' serverObject='%s' connType='%s', clientId=%X, serverId=%x - incompatible protocol "
                     "versions",
                     peerId, server, serverObject, connType, clientId, serverId);
                failure = "plain";
            }
        }
        if (failure) {
            _sendFatal(peerId, extendedCode, extendedParamsText);
            _delConn(conn);
            return thisId;
        }
        CommServerConnectionEx* ex = static_cast<CommServerConnectionEx*>(conn);
        ex->numbering.setOtherId(clientId);
        CommMsgBody tick;
        tick.composeUINT32(thisId).composeUINT32(conn->sessionId_);
        _CommMsg timer(_COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX, 0, tick);
        _postTimer(timer, static_cast<int>(ex->getTimerPeriod()));
    }

    CommMsgBody accepted;
    accepted.composeUINT32(peerId).composeUINT32(thisId);
    conn->_postMsg(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, conn->priority_, accepted);
    CommMsgBody granted;
    granted.composeUINT32(peerId).composeUINT32(thisId).composeBYTE(conn->priority_).composeString(
        conn->guard->currentName());
    conn->_postMsg(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, conn->priority_, granted);
    return thisId;
}

void CommServerConnectionPool::_onReinstate(CommMsgParser& parser, uint32_t peerId)
{
    const char *server, *serverObject, *connType, *name;
    parser.parseString(server).parseString(serverObject).parseString(connType);
    for (parser.parseString(name); *name; parser.parseString(name)) {
    }
    for (parser.parseString(name); *name; parser.parseString(name)) {
    }
    auto refuse = [&] { _sendFatal(peerId, extendedCode, extendedParamsText); };
    if (parser.parseEnded()) {
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error reinstate connection: peerId=%08X "
             "server='%s' serverObject='%s' connType='%s' - parse ended",
             peerId, server, serverObject, connType);
        return refuse();
    }
    uint32_t clientId, serverId;
    parser.parseUINT32(clientId).parseUINT32(serverId);
    if (serverId == 0) {
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error reinstate connection: peerId=%08X "
             "server='%s' serverObject='%s' connType='%s', clientId=%X - zero serverId",
             peerId, server, serverObject, connType, clientId);
        return refuse();
    }
    CommServerConnection* conn = connections.find(serverId);
    if (!conn) {
        PLog("CommServerConnectionPool: msg type=%02X for unknown connId=%08X - ignored", _COMM_MSGTYPE_CONNECT_REQUEST,
             serverId);
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error reinstate connection: peerId=%08X "
             "server='%s' serverObject='%s' connType='%s', clientId=%X, serverId=%x - connecton not found",
             peerId, server, serverObject, connType, clientId, serverId);
        return refuse();
    }
    if (conn->protocolKind != 1) {
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error reinstate connection: peerId=%08X "
             "server='%s' serverObject='%s' connType='%s', clientId=%X, serverId=%x - incompatible protocol versions",
             peerId, server, serverObject, connType, clientId, serverId);
        return refuse();
    }
    CommServerConnectionEx* ex = static_cast<CommServerConnectionEx*>(conn);
    if (ex->numbering.otherId() != clientId) {
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error reinstate connection: peerId=%08X "
             "server='%s' serverObject='%s' connType='%s', clientId=%X, serverId=%x - incorrect clientId (%x)",
             peerId, server, serverObject, connType, clientId, serverId, ex->numbering.otherId());
        return refuse();
    }
    if (!ex->isTransitDisconnected()) {
        PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: reinstate connection: peerId=%08X server='%s' "
             "serverObject='%s' connType='%s', clientId=%X, serverId=%x - not in transdisconnected state",
             peerId, server, serverObject, connType, clientId, serverId);
        return refuse();
    }
    _leavePreConnections(ex, "_getConn");
    ex->peerId_ = peerId;
    ex->numbering.endTransit();
    CommMsgBody accepted;
    accepted.composeUINT32(peerId).composeUINT32(ex->thisId_);
    ex->_postMsg(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, ex->priority_, accepted);
    ex->state = CommServerConnection::_StateConnected;
    CommMsgBody granted;
    granted.composeUINT32(peerId).composeUINT32(ex->thisId_).composeUINT32(ex->sessionId_).composeBYTE(ex->priority_);
    granted.composeUINT32(ex->thisId_).composeUINT32(ex->numbering.otherId());
    granted.composeUINT32(ex->numbering.receivedNumber());
    _CommMsg grant(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, ex->priority_, granted);
    grant.flags = flagExtended | flagReinstate;
    _post(grant);
    if (ex->qualityMonitored)
        ex->monitorQuality();
    ex->_resendUnacknowledged();
}

void CommServerConnectionPool::_leavePreConnections(CommServerConnection* conn, const char* where)
{
    if (!conn->inPreConnections)
        return;
    auto it = preConnections.find(conn->peerId_);
    if (it != preConnections.end() && it->second == conn)
        preConnections.erase(it);
    else
        PLog("CommServerConnectionPool:%s connection not found in pre-connection map: peerId=%08X, size=%d", where,
             conn->peerId_, static_cast<int>(preConnections.size()));
    conn->inPreConnections = false;
}

CommServerConnection* CommServerConnectionPool::_getConn(uint32_t thisId, uint32_t peerId, uint8_t type)
{
    CommServerConnection* conn = getConnection(thisId);
    if (!conn) {
        PLog("CommServerConnectionPool: msg type=%02X for unknown connId=%08X - ignored", type, thisId);
        return nullptr;
    }
    if (conn->peerId_ != peerId) {
        PLog("CommServerConnectionPool: msg type=%02X for connId=%08X with msg.peerId=%08X != conn.peerId=%08X - "
             "ignored",
             type, thisId, peerId, conn->peerId_);
        return nullptr;
    }
    _leavePreConnections(conn, "_getConn");
    return conn;
}

CommServerConnection* CommServerConnectionPool::_getConn(uint32_t thisId, uint32_t peerId, uint32_t sessionId,
                                                         uint8_t type)
{
    CommServerConnection* conn = _getConn(thisId, peerId, type);
    if (conn && conn->sessionId_ != sessionId) {
        PLog("CommServerConnectionPool: msg type=%02X for connId=%08X with msg.sessionId=%08X != conn.sessionId=%08X "
             "- ignored",
             type, thisId, sessionId, conn->sessionId_);
        return nullptr;
    }
    return conn;
}

bool CommServerConnectionPool::_inState(const CommServerConnection& conn, int expected, const char* msgName) const
{
    if (conn.state == expected)
        return true;
    PLog("CommServerConnectionPool: unexpected %s msg for connId=%08X in state=%d - ignored", msgName, conn.thisId_,
         conn.state);
    return false;
}

void CommServerConnectionPool::_delConn(CommServerConnection* conn)
{
    PASSERT(connections.find(conn->thisId_) == conn);
    _forget(conn);
    retired.emplace_back(conn);
}

void CommServerConnectionPool::_onGuardRequest(CommMsgParser& parser)
{
    uint32_t thisId, peerId, sessionId;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(sessionId);
    CommServerConnection* conn = _getConn(thisId, peerId, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST);
    if (!conn || !_inState(*conn, CommServerConnection::_StateCreated, "_COMM_MSGTYPE_CONNECT_GUARD_REQUEST"))
        return;
    PASSERT(conn->guard);
    conn->sessionId_ = sessionId;
    conn->state = CommServerConnection::_StateGuard;
    conn->guard->processFirstRequest(parser);
}

void CommServerConnectionPool::_onGuardAddRequest(CommMsgParser& parser)
{
    uint32_t thisId, peerId, sessionId;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(sessionId);
    CommServerConnection* conn = _getConn(thisId, peerId, sessionId, _COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST);
    if (!conn || !_inState(*conn, CommServerConnection::_StateGuard, "_COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST"))
        return;
    PASSERT(conn->guard);
    conn->guard->processAddRequest(parser);
}

void CommServerConnectionPool::_onUserMsg(_CommMsg& msg, CommMsgParser& parser)
{
    uint32_t thisId, peerId, sessionId;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(sessionId);
    CommServerConnection* conn = _getConn(thisId, peerId, sessionId, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG);
    if (!conn ||
        !_inState(*conn, CommServerConnection::_StateConnected, "_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG"))
        return;
    if (conn->protocolKind == 1) {
        if (!static_cast<CommServerConnectionEx*>(conn)->_processUserMessage(parser))
            _delConn(conn);
        return;
    }
    PASSERT(conn->guard);
    CommMsgBody body;
    if (conn->guard->isPassThrough()) {
        // The user body is used in place: the three ids and the block length are cut off, the
        // length itself is redundant and not compared.
        uint32_t length;
        parser.parseUINT32(length);
        msg.body._skipPrefix(commUserMsgHeadSize);
        body.moveFrom(msg.body);
    } else {
        conn->guard->parseUserMessage(body, parser);
    }
    const uint32_t msgId = parseUserMsgPrefix(body);
    conn->_safeProcessMessage(msgId, body);
}

void CommServerConnectionPool::_onClientDisconnect(CommMsgParser& parser)
{
    uint32_t thisId, peerId, sessionId;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(sessionId);
    CommServerConnection* conn = _getConn(thisId, peerId, sessionId, _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT);
    if (conn)
        _closeAndDelete(conn, 0, "Connection closed by client side");
}

CommServerConnection* CommServerConnectionPool::_findForClient(uint32_t thisId, uint32_t peerId, uint8_t type,
                                                               const char* msgName)
{
    if (thisId != 0)
        return _getConn(thisId, peerId, type);
    auto it = preConnections.find(peerId);
    if (it == preConnections.end()) {
        PLog("CommServerConnectionPool: Unable to find conn for %s with cliId=%08X", msgName, peerId);
        return nullptr;
    }
    return it->second;
}

void CommServerConnectionPool::_onClientError(CommMsgParser& parser)
{
    uint32_t thisId, peerId;
    uint16_t errCode;
    const char* errMsg;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT16(errCode).parseString(errMsg);
    PLog("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_CLIENT_ERROR: thisId=%08X peerId=%08X errCode=%02X "
         "errMsg='%s'",
         thisId, peerId, errCode, errMsg);
    CommServerConnection* conn = _findForClient(thisId, peerId, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR, "_COMM_MSGTYPE_CONNECT_CLIENT_ERROR");
    if (conn)
        _closeAndDelete(conn, errCode, errMsg);
}

void CommServerConnectionPool::_onTransitDisconnect(CommMsgParser& parser, bool highPriority)
{
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    const char* name = highPriority ? "_COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT"
                                    : "_COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT";
    PLog("CommServerConnectionPool: %s: thisId=%08X peerId=%08X", name, thisId, peerId);
    const uint8_t type = highPriority ? _COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT
                                      : _COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT;
    CommServerConnection* conn = _findForClient(thisId, peerId, type, "_COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT");
    if (!conn)
        return;
    if (highPriority)
        conn->highPriorityTransit = true;
    else if (conn->protocolKind == 1 && conn->state == CommServerConnection::_StateConnected)
        static_cast<CommServerConnectionEx*>(conn)->_startTransit();
    else
        _closeAndDelete(conn, transitCode, "");
}

void CommServerConnectionPool::_onQuality(uint8_t type, CommMsgParser& parser)
{
    static const struct
    {
        uint8_t type;
        const char* name;
    } names[] = {
        {_COMM_MSGTYPE_CONNQUALITY_CLIMONITOR, "_COMM_MSGTYPE_CONNQUALITY_CLIMONITOR"},
        {_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE, "_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE"},
        {_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, "_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE"},
    };
    const char* name = "";
    for (const auto& n : names)
        if (n.type == type)
            name = n.name;
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    CommServerConnection* conn = _getConn(thisId, peerId, type);
    if (!conn || !_inState(*conn, CommServerConnection::_StateConnected, name))
        return;
    if (type == _COMM_MSGTYPE_CONNQUALITY_CLIMONITOR) {
        CommMsgBody body;
        body.composeUINT32(conn->peerId_).composeUINT32(conn->thisId_).composeBYTE(100);
        conn->_postMsg(_COMM_MSGTYPE_CONNQUALITY_CLIUPDATE, conn->priority_, body);
    } else if (type == _COMM_MSGTYPE_CONNQUALITY_SRVUPDATE) {
        uint8_t quality;
        parser.parseBYTE(quality);
        conn->_safeQualityUpdated(quality);
    } else {
        conn->_safeIsAlive();
    }
}

void CommServerConnectionPool::disconnect(CommServerConnection* conn, uint16_t errCode, const char* errMsg)
{
    PASSERT(conn && conn->pool == this);
    CommMsgBody body;
    if (conn->state == CommServerConnection::_StateConnected) {
        body.composeUINT32(conn->peerId_).composeUINT32(conn->thisId_).composeUINT32(conn->sessionId_);
        if (errCode != 0 && errMsg)
            body.composeUINT16(errCode).composeString(errMsg);
        conn->_postMsg(_COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT, conn->priority_, body);
    } else {
        body.composeUINT32(conn->peerId_).composeUINT32(conn->thisId_).composeUINT16(1).composeString(
            "Connection aborted by server side software during negotiation phase");
        conn->_postMsg(_COMM_MSGTYPE_CONNECT_SERVER_ERROR, conn->priority_, body);
    }
    _delConn(conn);
}

void CommServerConnectionPool::_forget(CommServerConnection* conn)
{
    _leavePreConnections(conn, "_delConn");
    if (connections.find(conn->thisId_) == conn)
        connections.remove(conn->thisId_);
    conn->pool = nullptr;
}
