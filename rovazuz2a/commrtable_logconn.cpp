#include <cstring>
#include <optional>

#include <unistd.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtable_routeframe.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
constexpr uint32_t longProcessingTicks = 1000;
constexpr int maxHops = 31;
constexpr uint8_t highPriority = 15;
constexpr uint8_t refusalPriority = 6;
constexpr uint8_t qualityFirstUpdate = 112;
constexpr int stageAfterLookup = 2;
constexpr int stageAfterPatch = 3;
constexpr int stagePush = 4;
constexpr int stageLast = 10;

const char* typeName(uint8_t type)
{
    const CommMsgTypeInfo* info = commMsgTypeInfo(type);
    return info ? info->name : "?";
}

bool unexpectedState(uint8_t type, uint32_t connId, int state, int expected)
{
    if (state == expected)
        return false;
    PLog("CommRoutingTable: unexpected %s msg for connId=%08X in state=%d - ignored", typeName(type), connId, state);
    return true;
}

// side is "srv" or "cli": the end of the connection the message came from.
bool peerMismatch(uint8_t type, const char* side, uint32_t thisId, uint32_t peerId, uint32_t connPeerId)
{
    if (peerId == connPeerId)
        return false;
    PLog("CommRoutingTable: msg type=%02X for %sConnId=%08X with msg.peerId=%08X != conn.%sId=%08X - ignored", type,
         side, thisId, peerId, side, connPeerId);
    return true;
}

bool sessionMismatch(uint8_t type, const char* side, uint32_t thisId, uint32_t sessionId, uint32_t connSessionId)
{
    if (sessionId == connSessionId)
        return false;
    PLog("CommRoutingTable: msg type=%02X for %sConnId=%08X with msg.sessionId=%08X != conn.sessionId=%08X - ignored",
         type, side, thisId, sessionId, connSessionId);
    return true;
}

// Overwrites the two leading ids of a body that is passed on as it is.
void readdress(CommMsgBody& body, uint32_t recvId, uint32_t sendId)
{
    PASSERT(body._size() >= 8 && !body._isShared());
    body.patchUINT32(body._getOffset(), recvId);
    body.patchUINT32(body._getOffset() + 4, sendId);
}
} // namespace

void CommRoutingTable::_passToCli(_Conn* conn, _CommMsg& msg, int priority)
{
    readdress(msg.body, conn->cliId, conn->cliThisId);
    msg.priority = static_cast<uint8_t>(priority < 0 ? conn->priority : priority);
    _postToCli(conn, msg);
}

void CommRoutingTable::_passToSrv(_Conn* conn, _CommMsg& msg, int priority)
{
    readdress(msg.body, conn->srvId, conn->srvThisId);
    msg.priority = static_cast<uint8_t>(priority < 0 ? conn->priority : priority);
    _postToSrv(conn, msg);
}

struct CommRoutingTable::_RouteRow
{
    uint8_t type;
    bool withConfig; // the configuration lock is taken before the table lock
    void (CommRoutingTable::*handler)(_RouteFrame& f);
};

const CommRoutingTable::_RouteRow CommRoutingTable::_routeRows[] = {
    {_COMM_MSGTYPE_REGISTER_SERVEROBJECT, false, &CommRoutingTable::_onRegisterServerObject},
    {_COMM_MSGTYPE_UNREGISTER_SERVEROBJECT, false, &CommRoutingTable::_onUnregisterServerObject},
    {_COMM_MSGTYPE_CONNECT_REQUEST, true, &CommRoutingTable::_onConnectRequest},
    {_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, false, &CommRoutingTable::_onRequestAccepted},
    {_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, false, &CommRoutingTable::_onRequestGranted},
    {_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, false, &CommRoutingTable::_onGuardRequest},
    {_COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE, false, &CommRoutingTable::_onGuardAddResponse},
    {_COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST, false, &CommRoutingTable::_onGuardAddRequest},
    {_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, false, &CommRoutingTable::_onGuardGranted},
    {_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, false, &CommRoutingTable::_onClientUserMsg},
    {_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, false, &CommRoutingTable::_onServerUserMsg},
    {_COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, false, &CommRoutingTable::_onClientDisconnect},
    {_COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT, false, &CommRoutingTable::_onServerDisconnect},
    {_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, false, &CommRoutingTable::_onClientError},
    {_COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT, false, &CommRoutingTable::_onClientError},
    {_COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT, false, &CommRoutingTable::_onClientError},
    {_COMM_MSGTYPE_CONNECT_SERVER_ERROR, false, &CommRoutingTable::_onServerError},
    {_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, false, &CommRoutingTable::_onServerError},
    {_COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, false, &CommRoutingTable::_onServerError},
    {_COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT, false, &CommRoutingTable::_onServerError},
    {_COMM_MSGTYPE_CONNQUALITY_CLISUBSCR, false, &CommRoutingTable::_onQualityCliSubscr},
    {_COMM_MSGTYPE_CONNQUALITY_SRVSUBSCR, false, &CommRoutingTable::_onQualitySrvSubscr},
    {_COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, false, &CommRoutingTable::_onSrvReqIsAlive},
    {_COMM_MSGTYPE_CONNQUALITY_CLIUPDATE, false, &CommRoutingTable::_onQualityToCli},
    {_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE, false, &CommRoutingTable::_onQualityToSrv},
    {_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, false, &CommRoutingTable::_onQualityToSrv},
    {_COMM_MSGTYPE_SUBSCRIPTION_REQUEST, true, &CommRoutingTable::_onSubscrRequest},
    {_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, false, &CommRoutingTable::_onSubscrAccepted},
    {_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, false, &CommRoutingTable::_onSubscrResponse},
    {_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, false, &CommRoutingTable::_onSubscrOnlineUpdate},
    {_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, false, &CommRoutingTable::_onSubscrUnsubscribe},
    {_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, false, &CommRoutingTable::_onSubscrFatalError},
    {_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, false, &CommRoutingTable::_onSubscrTransitDisconnect},
    {_COMM_MSGTYPE_SUBSCRIPTION_RESYNC, false, &CommRoutingTable::_onSubscrResync},
    {_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1, true, &CommRoutingTable::_onSubscrRequestEx},
    {_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE1, false, &CommRoutingTable::_onSubscrResponseEx},
    {_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE2, false, &CommRoutingTable::_onSubscrRequestExPhase2},
    {_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE2, false, &CommRoutingTable::_onSubscrResponseEx},
    {_COMM_MSGTYPE_SUBSCRIPTION_DEFROST, true, &CommRoutingTable::_onSubscrDefrost},
    {_COMM_MSGTYPE_SUBSCRIPTION_FREEZE, false, &CommRoutingTable::_onSubscrFreeze},
    {_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST, false, &CommRoutingTable::_onSubscrCountRequest},
    {_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE, false, &CommRoutingTable::_onSubscrCountUpdate},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, true, &CommRoutingTable::_onSubscrLightRequest},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED, false, &CommRoutingTable::_onSubscrLightAccepted},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE, false, &CommRoutingTable::_onSubscrLightResponse},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE, false, &CommRoutingTable::_onSubscrLightOnlineUpdate},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, false, &CommRoutingTable::_onSubscrLightUnsubscribe},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR, false, &CommRoutingTable::_onSubscrLightFatalError},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT, false, &CommRoutingTable::_onSubscrLightTransitDisconnect},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_REQUEST, false, &CommRoutingTable::_onSubscrLightCountRequest},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE, false, &CommRoutingTable::_onSubscrLightCountUpdate},
};

const CommRoutingTable::_RouteRow* CommRoutingTable::_findRouteRow(uint8_t type)
{
    for (const _RouteRow& row : _routeRows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

void CommRoutingTable::routeIncomingMessage(_PhysConn* phys, int mux, uint32_t muxChannelId, _CommMsg& msg)
{
    {
        PLock lock(tableLock);
        if (shutDown)
            return;
    }
    const uint32_t t0 = getSystemTicksMs();
    const uint8_t type = msg.type;
    uint32_t tl = 0;
    if (const _RouteRow* row = _findRouteRow(type)) {
        try {
            _RouteFrame frame(*this, phys, mux, muxChannelId, msg, row->withConfig, t0, tl);
            (this->*row->handler)(frame);
            frame.finish();
        } catch (...) {
            // Whatever a handler raises stays here: the link it came from is closed.
            _routeError(phys, type, std::current_exception());
        }
    }
    else {
        PLog("CommRoutingTable: unknown %02X msg.type from '%s' - ignored", type, phys->address.c_str());
    }
    const uint32_t e = getSystemTicksMs() - (tl != 0 ? tl : t0);
    if (e > longProcessingTicks)
        PLog("CommRoutingTable::routeIncomingMessage(%02X): long processing (%u ticks)", type, e);
}

void CommRoutingTable::_routeError(_PhysConn* phys, uint8_t type, std::exception_ptr error)
{
    PLock lock(tableLock);
    bool fatal = false;
    const char* address = phys->address.c_str();
    try {
        std::rethrow_exception(error);
    } catch (const PFatalError& e) {
        fatal = true;
        PLog("Fatal error exception in CommRoutingTable::routeIncomingMessage() while processing msg with type %02X "
             "from '%s' - physical connection will be closed: '%s'",
             type, address, e.message());
    } catch (const PSystemError& e) {
        PLog("System Exception in CommRoutingTable::routeIncomingMessage() while processing msg with type %02X from "
             "'%s' - physical connection will be closed: '%s'",
             type, address, e.message());
    } catch (const PError& e) {
        PLog("Exception in CommRoutingTable::routeIncomingMessage() while processing msg with type %02X from '%s' - "
             "physical connection will be closed: '%s'",
             type, address, e.message());
    } catch (const std::exception& e) {
        PLog("Exception in CommRoutingTable::routeIncomingMessage() while processing msg with type %02X from '%s' - "
             "physical connection will be closed: '%s'",
             type, address, e.what());
    } catch (...) {
        PLog("Exception in CommRoutingTable::routeIncomingMessage() while processing msg with type %02X from '%s' - "
             "physical connection will be closed: '%s'",
             type, address, "unknown exception");
    }
    try {
        _ManagerCall call(*this);
        phys->manager->forceDisconnect(*phys);
    } catch (const PError& e) {
        PLog("CommRoutingTable: forceDisconnect of '%s' failed: '%s'", address, e.message());
    }
    if (fatal && exitonfatalerror)
        _exit(1);
    _dropPendingThreads();
}

bool CommRoutingTable::isServerObjectRegistered(const char* name)
{
    PLock lock(tableLock);
    return serverObjects.count(PString(name)) != 0;
}

// Local server objects

void CommRoutingTable::_onRegisterServerObject(_RouteFrame& f)
{
    if (f.phys->isLocal < 2) {
        PLog("CommRoutingTable: _COMM_MSGTYPE_REGISTER_SERVEROBJECT from non-local physical connection '%s'",
             f.phys->address.c_str());
        return;
    }
    uint32_t requestId;
    PString name;
    CommMsgParser(f.msg.body).parseUINT32(requestId).parseStringP(name);
    f.lock();
    if (incomingPhysConns.erase(f.phys))
        objectPhysConns.insert(f.phys);
    uint8_t result = 0;
    if (isServerObjectRegistered(name.c_str())) {
        PLog("CommRoutingTable: _COMM_MSGTYPE_REGISTER_SERVEROBJECT: duplicate name='%s'", name.c_str());
        result = 1;
    }
    else {
        serverObjects[name] = _PhysConnMux{f.phys, f.mux, f.muxChannelId};
        PLog("CommRoutingTable: server object '%s' registered", name.c_str());
    }
    CommMsgBody body;
    body.composeUINT32(requestId).composeBYTE(result);
    _CommMsg reply(_COMM_MSGTYPE_REGISTER_SERVEROBJECT_REPLY, f.msg.priority, body);
    _postToPhysConn(f.phys, f.mux, f.muxChannelId, reply);
}

void CommRoutingTable::_onUnregisterServerObject(_RouteFrame& f)
{
    if (f.phys->isLocal < 2) {
        PLog("CommRoutingTable: _COMM_MSGTYPE_UNREGISTER_SERVEROBJECT from non-local physical connection '%s'",
             f.phys->address.c_str());
        return;
    }
    f.lock();
    _closePhysConnObjects(f.phys, f.mux);
}

// The connect request

void CommRoutingTable::_connectRequestFailed(_RouteFrame& f, uint32_t cliId, const PString* names,
                                             uint16_t errCode, const char* errMsg)
{
    PLog("CommRoutingTable: _COMM_MSGTYPE_CONNECT_REQUEST ('%s'/'%s'/'%s') failed: '%s'", names[0].c_str(),
         names[1].c_str(), names[2].c_str(), errMsg);
    CommMsgBody body;
    body.composeUINT32(cliId).composeUINT32(0).composeUINT16(errCode).composeString(errMsg);
    _CommMsg answer(_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, refusalPriority, body);
    _postToPhysConn(f.phys, f.mux, f.muxChannelId, answer);
}

void CommRoutingTable::_onConnectRequest(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t cliId;
    PString names[3];
    parser.parseUINT32(cliId).parseStringP(names[0]).parseStringP(names[1]).parseStringP(names[2]);
    CommMsgBody lists; // the guard list, then the hop list with this link added
    for (;;) {
        const char* guard;
        parser.parseString(guard);
        lists.composeString(guard);
        if (!*guard)
            break;
    }
    uint16_t errCode = 0;
    PString errMsg;
    std::vector<PString> sources;
    const char* address = f.phys->address.c_str();
    for (int hops = 0;;) {
        const char* hop;
        parser.parseString(hop);
        if (!*hop)
            break;
        if (strcmp(hop, address) == 0) {
            errCode = 10;
            errMsg = "Loop found";
            break;
        }
        lists.composeString(hop);
        sources.emplace_back(hop);
        if (++hops > maxHops) {
            errCode = 10;
            errMsg = "Maximum hops exceeded";
            break;
        }
    }
    if (f.phys->isLocal <= 2)
        lists.composeString(address);
    lists.composeString("");
    sources.emplace_back(address);

    const char* managerName = f.phys->manager ? f.phys->manager->getName() : nullptr;
    f.lock();
    if (errCode == 0 && !configInUse->rules.checkConnectionRestrictions(names[0], names[1], names[2], sources,
                                                                         managerName, &connectionsDenied)) {
        errCode = 4;
        errMsg = "No allowed route to host";
    }
    if (errCode != 0) {
        _connectRequestFailed(f, cliId, names, errCode, errMsg.c_str());
        return;
    }
    CommMsgBody request;
    request.composeUINT32(cliId)
        .composeString(names[0].c_str())
        .composeString(names[1].c_str())
        .composeString(names[2].c_str())
        .appendContent(lists);
    int version = 0;
    int32_t grantValue = 0;
    if (f.msg.extFlags & 0x01) {
        uint32_t clientId;
        parser.parseUINT32(clientId).parseINT32(grantValue);
        if ((f.msg.extFlags & 0x02) && grantValue == 0)
            throw PParserError("CommRoutingTable: extended connect request without a grant value");
        request.composeUINT32(clientId);
        version = 1;
    }
    PString objectName;
    const bool alias = configInUse->rules._isAlias(names[0].c_str(), names[1].c_str(), names[2].c_str(), managerName,
                                                   &objectName, false);
    int muxSrv = 0;
    uint32_t muxSrvChannelId = 0;
    _PhysConn* physSrv = alias ? _findLocalObject(objectName.c_str(), muxSrv, muxSrvChannelId, errCode, errMsg)
                               : _findRoute(names[0].c_str(), names[1].c_str(), names[2].c_str(), managerName,
                                            errCode, errMsg);
    if (!physSrv) {
        _connectRequestFailed(f, cliId, names, errCode, errMsg.c_str());
        return;
    }
    PASSERT(physSrv->state != _StatePhysConnAccepted);
    _Conn* conn = _createConn(names[0].c_str(), names[1].c_str(), f.phys, f.mux, f.muxChannelId, cliId, request,
                              physSrv, muxSrv, muxSrvChannelId, names[2].c_str(), version, grantValue, f.msg.priority);
    _postConnAccepted(conn);
    if (physSrv->state == _StatePhysConnIdle)
        _connectPhysConn(physSrv);
    else if (physSrv->state == _StatePhysConnOk)
        _postConnectRequest(conn);
}

CommRoutingTable::_Conn* CommRoutingTable::_createConn(const char* server, const char* serverObject,
                                                       _PhysConn* physCli, int muxCli, uint32_t muxCliChannelId,
                                                       uint32_t cliId, CommMsgBody& request, _PhysConn* physSrv,
                                                       int muxSrv, uint32_t muxSrvChannelId,
                                                       const char* serverChannel, int version, int32_t grantValue,
                                                       uint8_t priority)
{
    auto conn = std::make_unique<_Conn>();
    conn->server = server;
    conn->serverObject = serverObject;
    conn->serverChannel = serverChannel;
    conn->priority = priority;
    conn->cliId = cliId;
    conn->version = version;
    conn->grantValue = grantValue;
    conn->request.moveFrom(request);
    conn->physCli = physCli;
    conn->muxCli = muxCli;
    conn->muxCliChannelId = muxCliChannelId;
    conn->physSrv = physSrv;
    conn->muxSrv = muxSrv;
    conn->muxSrvChannelId = muxSrvChannelId;
    if (connColumnsUsed != 0)
        conn->trafficIndex = _findTrafficPosition(connTrafficEntries, server, serverObject, serverChannel);
    conn->cliThisId = cliConns.add(conn.get());
    physSrv->cliConns.insert(conn.get());
    physCli->srvConns.insert(conn.get());
    physCli->cliPreConns.emplace(_PreConnKey{cliId, muxCli}, conn.get());
    conn->inPreConnectedList = true;
    return conn.release();
}

// Lookups

CommRoutingTable::_Conn* CommRoutingTable::_getSrvConn(int mux, _PhysConn* phys, uint32_t srvThisId, uint8_t type)
{
    _Conn* conn = srvThisId != 0 ? srvConns.find(srvThisId) : nullptr;
    if (!conn)
        return nullptr;
    PASSERT(conn->srvThisId == srvThisId);
    if (conn->physSrv != phys || conn->muxSrv != mux) {
        PLog("CommRoutingTable: msg type=%02X for srvConnId=%08X from invalid source '%s'/%d - ignored", type,
             srvThisId, phys->address.c_str(), mux);
        return nullptr;
    }
    return conn;
}

CommRoutingTable::_Conn* CommRoutingTable::_getSrvConnChecked(int mux, _PhysConn* phys, uint32_t srvThisId,
                                                              uint32_t peerId, uint8_t type)
{
    _Conn* conn = _getSrvConn(mux, phys, srvThisId, type);
    return conn && !peerMismatch(type, "srv", srvThisId, peerId, conn->srvId) ? conn : nullptr;
}

CommRoutingTable::_Conn* CommRoutingTable::_getSrvConnSessionChecked(int mux, _PhysConn* phys, uint32_t srvThisId,
                                                                     uint32_t peerId, uint32_t sessionId,
                                                                     uint8_t type)
{
    _Conn* conn = _getSrvConnChecked(mux, phys, srvThisId, peerId, type);
    return conn && !sessionMismatch(type, "srv", srvThisId, sessionId, conn->sessionId) ? conn : nullptr;
}

CommRoutingTable::_Conn* CommRoutingTable::_getCliConn(int mux, _PhysConn* phys, uint32_t cliThisId, uint8_t type)
{
    _Conn* conn = cliThisId != 0 ? cliConns.find(cliThisId) : nullptr;
    if (!conn) {
        PLog("CommRoutingTable: msg type=%02X for unknown cliConnId=%08X - ignored", type, cliThisId);
        return nullptr;
    }
    PASSERT(conn->cliThisId == cliThisId);
    if (conn->physCli != phys || conn->muxCli != mux) {
        PLog("CommRoutingTable: msg type=%02X for connId=%08X from invalid source '%s'/%d - ignored", type, cliThisId,
             phys->address.c_str(), mux);
        return nullptr;
    }
    return conn;
}

CommRoutingTable::_Conn* CommRoutingTable::_getCliConnChecked(int mux, _PhysConn* phys, uint32_t cliThisId,
                                                              uint32_t peerId, uint8_t type)
{
    _Conn* conn = _getCliConn(mux, phys, cliThisId, type);
    if (!conn || peerMismatch(type, "cli", cliThisId, peerId, conn->cliId))
        return nullptr;
    if (conn->inPreConnectedList)
        _removePreConn(conn, "CommRoutingTable: connection not found in pre-connection map: cliId=%08X, muxCli=%08X "
                             "(%d)");
    return conn;
}

CommRoutingTable::_Conn* CommRoutingTable::_getCliConnSessionChecked(int mux, _PhysConn* phys, uint32_t cliThisId,
                                                                     uint32_t peerId, uint32_t sessionId,
                                                                     uint8_t type)
{
    _Conn* conn = _getCliConnChecked(mux, phys, cliThisId, peerId, type);
    return conn && !sessionMismatch(type, "cli", cliThisId, sessionId, conn->sessionId) ? conn : nullptr;
}

CommRoutingTable::_Conn* CommRoutingTable::_findPreConn(uint32_t cliId, _PhysConn* phys, int muxCli)
{
    auto it = phys->cliPreConns.find({cliId, muxCli});
    return it != phys->cliPreConns.end() ? it->second : nullptr;
}

CommRoutingTable::_ConnIds::_ConnIds(CommMsgParser& parser, bool withSession)
{
    parser.parseUINT32(thisId).parseUINT32(peerId);
    if (withSession)
        parser.parseUINT32(sessionId);
}

CommRoutingTable::_Conn* CommRoutingTable::_lockConn(_RouteFrame& f, _ConnMatch match, int state)
{
    CommMsgParser parser(f.msg.body);
    const _ConnIds ids(parser, match == _ConnMatch::SrvSession || match == _ConnMatch::CliSession);
    return _lockConn(f, ids, match, state);
}

CommRoutingTable::_Conn* CommRoutingTable::_lockConn(_RouteFrame& f, const _ConnIds& ids, _ConnMatch match,
                                                     int state)
{
    f.lock();
    const uint8_t type = f.msg.type;
    _Conn* conn = nullptr;
    switch (match) {
    case _ConnMatch::Srv:
        conn = _getSrvConn(f.mux, f.phys, ids.thisId, type);
        break;
    case _ConnMatch::SrvPeer:
        conn = _getSrvConnChecked(f.mux, f.phys, ids.thisId, ids.peerId, type);
        break;
    case _ConnMatch::SrvSession:
        conn = _getSrvConnSessionChecked(f.mux, f.phys, ids.thisId, ids.peerId, ids.sessionId, type);
        break;
    case _ConnMatch::CliPeer:
        conn = _getCliConnChecked(f.mux, f.phys, ids.thisId, ids.peerId, type);
        break;
    case _ConnMatch::CliSession:
        conn = _getCliConnSessionChecked(f.mux, f.phys, ids.thisId, ids.peerId, ids.sessionId, type);
        break;
    }
    if (!conn || (state != _anyConnState && unexpectedState(type, ids.thisId, conn->state, state)))
        return nullptr;
    return conn;
}

// The handshake

void CommRoutingTable::_grantPriority(_Conn* conn, uint8_t type, uint8_t priority, bool renewAcceptance)
{
    if (priority >= _CommMsg::numPriorities) {
        PLog("CommRoutingTable: invalid priority=%d in %s for connId=%08X - ignored", priority, typeName(type),
             conn->srvThisId);
        return;
    }
    const bool raised = priority > conn->priority;
    conn->priority = priority;
    if (renewAcceptance && raised && conn->physCli->isLocal == 0)
        _postConnAccepted(conn);
}

bool CommRoutingTable::_grantAccepted(_Conn* conn, uint8_t type, const _ConnIds& ids, uint8_t priority)
{
    if (conn->state == 1) {
        conn->srvId = ids.peerId;
        conn->state = 2;
    }
    if (peerMismatch(type, "srv", ids.thisId, ids.peerId, conn->srvId) ||
        unexpectedState(type, ids.thisId, conn->state, 2))
        return false;
    _grantPriority(conn, type, priority, true);
    return true;
}

void CommRoutingTable::_onRequestAccepted(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const _ConnIds ids(parser, false);
    if (_Conn* conn = _lockConn(f, ids, _ConnMatch::Srv, 1)) {
        conn->srvId = ids.peerId;
        conn->state = 2;
    }
}

void CommRoutingTable::_onRequestGranted(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const _ConnIds ids(parser, false);
    uint8_t priority;
    parser.parseBYTE(priority);
    _Conn* conn = _lockConn(f, ids, _ConnMatch::Srv, _anyConnState);
    if (!conn || !_grantAccepted(conn, f.msg.type, ids, priority))
        return;
    _passToCli(conn, f.msg);
    conn->state = 3;
}

void CommRoutingTable::_onGuardRequest(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const _ConnIds ids(parser, true);
    _Conn* conn = _lockConn(f, ids, _ConnMatch::CliPeer, 3);
    if (!conn)
        return;
    PASSERT(conn->physSrv);
    conn->sessionId = ids.sessionId;
    _passToSrv(conn, f.msg);
    conn->state = 4;
}

void CommRoutingTable::_onGuardAddResponse(_RouteFrame& f)
{
    if (_Conn* conn = _lockConn(f, _ConnMatch::SrvSession, 4))
        _passToCli(conn, f.msg);
}

void CommRoutingTable::_onGuardAddRequest(_RouteFrame& f)
{
    _Conn* conn = _lockConn(f, _ConnMatch::CliSession, 4);
    if (!conn)
        return;
    PASSERT(conn->physSrv);
    _passToSrv(conn, f.msg);
}

void CommRoutingTable::_onGuardGranted(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const _ConnIds ids(parser, true);
    uint8_t priority;
    parser.parseBYTE(priority);
    int32_t grantValue = 0;
    if (f.msg.extFlags & 0x03)
        parser.parseINT32(grantValue);
    const bool reinstating = (f.msg.extFlags & 0x02) != 0;
    _Conn* conn = _lockConn(f, ids, reinstating ? _ConnMatch::Srv : _ConnMatch::SrvSession, _anyConnState);
    if (!conn)
        return;
    auto versionRefused = [&] {
        if (conn->version == 1)
            return false;
        PLog("CommRoutingTable: _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED msg for connId=%08X , incorrect version "
             "of connection - ignored",
             ids.thisId);
        return true;
    };
    if (!reinstating) {
        _grantPriority(conn, f.msg.type, priority, false);
        if (unexpectedState(f.msg.type, ids.thisId, conn->state, 4))
            return;
        if (f.msg.extFlags & 0x01) {
            if (versionRefused())
                return;
            conn->grantValue = grantValue;
        }
    }
    else {
        if (versionRefused())
            return;
        conn->grantValue = grantValue;
        if (!_grantAccepted(conn, f.msg.type, ids, priority))
            return;
        conn->sessionId = ids.sessionId;
    }
    _passToCli(conn, f.msg);
    conn->state = 5;
}

// User messages

void CommRoutingTable::_countConnTraffic(_Conn* conn, int kind, size_t bytes)
{
    const int column = conn->trafficIndex;
    if (column < 0)
        return;
    connTrafficBytes[kind][column] += static_cast<uint32_t>(bytes);
    ++connTrafficNumbers[kind][column];
    if (trafficprintlast && static_cast<uint32_t>(column) + 1 == connColumnsUsed) {
        if (kind == 0)
            PLog("Traffic connection from client: %s/%s/%s", conn->server.c_str(), conn->serverObject.c_str(),
                 conn->serverChannel.c_str());
        else
            PLog("Traffic connection to client: %s/%s/%s", conn->server.c_str(), conn->serverObject.c_str(),
                 conn->serverChannel.c_str());
    }
}

void CommRoutingTable::_onClientUserMsg(_RouteFrame& f)
{
    uint32_t stamps[userMsgStages] = {};
    stamps[0] = getSystemTicksMs();
    _Conn* conn = _lockConn(f, _ConnMatch::CliSession, 5);
    if (!conn)
        return;
    const bool timed = performanceCounting;
    if (timed)
        stamps[1] = f.tl;
    PASSERT(conn->physSrv);
    if (timed)
        stamps[stageAfterLookup] = getSystemTicksMs();
    readdress(f.msg.body, conn->srvId, conn->srvThisId);
    f.msg.priority = conn->priority;
    if (timed)
        stamps[stageAfterPatch] = getSystemTicksMs();
    _countConnTraffic(conn, 0, f.msg.body._size());
    _postToPhysConn(conn->physSrv, conn->muxSrv, conn->muxSrvChannelId, f.msg, true,
                    timed ? stamps + stagePush : nullptr);
    if (!timed)
        return;
    const uint32_t now = getSystemTicksMs();
    stamps[stageLast] = now;
    for (int i = 0; i < userMsgStages; ++i) {
        if (stamps[i] != 0)
            userMsgStageTicks[i] += now - stamps[i];
    }
}

void CommRoutingTable::_onServerUserMsg(_RouteFrame& f)
{
    _Conn* conn = _lockConn(f, _ConnMatch::SrvSession, 5);
    if (!conn)
        return;
    _countConnTraffic(conn, 1, f.msg.body._size());
    _passToCli(conn, f.msg);
}

// Ends, errors and transit disconnects

void CommRoutingTable::_onClientDisconnect(_RouteFrame& f)
{
    _Conn* conn = _lockConn(f, _ConnMatch::CliSession, 5);
    if (!conn)
        return;
    PASSERT(conn->physSrv);
    _passToSrv(conn, f.msg);
    _delConn(conn);
}

void CommRoutingTable::_onServerDisconnect(_RouteFrame& f)
{
    _Conn* conn = _lockConn(f, _ConnMatch::SrvSession, 5);
    if (!conn)
        return;
    _passToCli(conn, f.msg);
    _delConn(conn);
}

// 0x22, 0x25 and 0x4F: the client may not know the routing table's id yet.
void CommRoutingTable::_onClientError(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const _ConnIds ids(parser, false);
    _Conn* conn;
    if (ids.thisId != 0) {
        conn = _lockConn(f, ids, _ConnMatch::CliPeer, _anyConnState);
    }
    else {
        f.lock();
        conn = _findPreConn(ids.peerId, f.phys, f.mux);
        if (!conn)
            PLog("Unable to find conn for %d type with cliId=%08X and physConn='%s'", f.msg.type, ids.peerId,
                 f.phys->address.c_str());
    }
    if (!conn)
        return;
    const bool highPriorityNotice = f.msg.type == _COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT;
    if (conn->physSrv) {
        _passToSrv(conn, f.msg, highPriorityNotice ? highPriority : conn->priority);
    }
    if (!highPriorityNotice)
        _delConn(conn);
}

// 0x23, 0x24, 0x26 and 0x50.
void CommRoutingTable::_onServerError(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const _ConnIds ids(parser, false);
    _Conn* conn = _lockConn(f, ids, _ConnMatch::Srv, _anyConnState);
    if (!conn || (ids.peerId != 0 && peerMismatch(f.msg.type, "srv", ids.thisId, ids.peerId, conn->srvId)))
        return;
    const uint8_t type = f.msg.type;
    _passToCli(conn, f.msg,
               type == _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT ? highPriority : conn->priority);
    if (type == _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT)
        conn->state = 2;
    else if (type != _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT)
        _delConn(conn);
}

// Quality and liveness: a local peer measures by itself; for a remote link the table answers.

// The side that asks is the client (0x40) or the server (0x42); the link measured is the other's.
void CommRoutingTable::_subscribeQuality(_Conn* conn, _CommMsg& msg, bool clientAsks)
{
    _PhysConn* measured = clientAsks ? conn->physSrv : conn->physCli;
    PASSERT(measured);
    if (measured->isLocal != 0) {
        if (clientAsks)
            _passToSrv(conn, msg);
        else
            _passToCli(conn, msg);
        return;
    }
    conn->wantQualityUpdates = true;
    auto update = [&](int quality) {
        if (clientAsks)
            _postCliQualityUpdate(conn, quality);
        else
            _postSrvQualityUpdate(conn, quality);
    };
    update(qualityFirstUpdate);
    if (measured->qualityRequired) {
        update(measured->quality);
    }
    else {
        measured->qualityRequired = true;
        _postServiceRequest(measured, 3, nullptr);
    }
}

void CommRoutingTable::_onQualityCliSubscr(_RouteFrame& f)
{
    if (_Conn* conn = _lockConn(f, _ConnMatch::CliPeer, 5))
        _subscribeQuality(conn, f.msg, true);
}

void CommRoutingTable::_onQualitySrvSubscr(_RouteFrame& f)
{
    if (_Conn* conn = _lockConn(f, _ConnMatch::SrvPeer, 5))
        _subscribeQuality(conn, f.msg, false);
}

void CommRoutingTable::_onSrvReqIsAlive(_RouteFrame& f)
{
    _Conn* conn = _lockConn(f, _ConnMatch::SrvPeer, 5);
    if (!conn)
        return;
    PASSERT(conn->physCli);
    if (conn->physCli->isLocal != 0) {
        _passToCli(conn, f.msg);
        return;
    }
    conn->wantIsAlive = true;
    _postServiceRequest(conn->physCli, 1, nullptr);
}

void CommRoutingTable::_onQualityToCli(_RouteFrame& f)
{
    if (_Conn* conn = _lockConn(f, _ConnMatch::SrvPeer, 5))
        _passToCli(conn, f.msg);
}

void CommRoutingTable::_onQualityToSrv(_RouteFrame& f)
{
    if (_Conn* conn = _lockConn(f, _ConnMatch::CliPeer, 5))
        _passToSrv(conn, f.msg);
}
