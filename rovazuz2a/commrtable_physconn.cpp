#include <algorithm>
#include <climits>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
constexpr uint32_t longProcessingTicks = 1000;
constexpr int32_t errCodeRefused = 0xF004;
constexpr uint8_t highPriority = 15;
constexpr int qualityTooLate = 110;
const char* const inboundLostText = "Inbound connection disconnected - no way to restore connection";
const char* const multipleFailuresText = "Multiple failures trying to establish physical connection";

int64_t nowSeconds()
{
    return PClock::wallTime().sec;
}
} // namespace

void CommRoutingTable::_checkNoManagerCall() const
{
    PASSERT(managerCalls == 0);
}

// Posting

void CommRoutingTable::_postToPhysConn(_PhysConn* phys, int mux, uint32_t muxChannelId, _CommMsg& msg, bool direct,
                                       uint32_t* stamps)
{
    if (!phys) {
        PLog("CommRoutingTable: message to null PhysConn - ignored");
        return;
    }
    if (phys->state != _StatePhysConnOk) {
        PLog("CommRoutingTable: message to PhysConn with state=%d != _StatePhysConnOk - ignored", phys->state);
        return;
    }
    msg.mux = static_cast<uint16_t>(mux);
    msg.muxChannelId = muxChannelId;
    _ManagerCall call(*this);
    // The table lock is the managers' lock: the ordinary entry takes it once more, the direct one not.
    if (direct && stamps)
        phys->manager->postMessageLockedTimed(*phys, msg, stamps);
    else if (direct)
        phys->manager->postMessageLocked(*phys, msg);
    else
        phys->manager->postMessage(*phys, msg);
}

void CommRoutingTable::_postShortMsg(_PhysConn* phys, int mux, uint32_t muxChannelId, uint8_t type,
                                     uint8_t priority, uint32_t id1, uint32_t id2)
{
    CommMsgBody body;
    body.composeUINT32(id1).composeUINT32(id2);
    _CommMsg msg(type, priority, body);
    _postToPhysConn(phys, mux, muxChannelId, msg, commMsgTypeIsReadOnly(type));
}

void CommRoutingTable::_postToCli(_Conn* conn, _CommMsg& msg)
{
    _postToPhysConn(conn->physCli, conn->muxCli, conn->muxCliChannelId, msg, commMsgTypeIsReadOnly(msg.type));
}

void CommRoutingTable::_postToSrv(_Conn* conn, _CommMsg& msg)
{
    _postToPhysConn(conn->physSrv, conn->muxSrv, conn->muxSrvChannelId, msg, commMsgTypeIsReadOnly(msg.type));
}

void CommRoutingTable::_postConnectRequest(_Conn* conn)
{
    PASSERT(conn->srvThisId == 0);
    PASSERT(conn->request._size() >= 4);
    conn->srvThisId = srvConns.add(conn);
    CommMsgBody body;
    body.composeUINT32(conn->srvThisId).appendContentSkip4(conn->request);
    uint16_t extFlags = 0;
    if (conn->version == 1) {
        body.composeINT32(conn->grantValue);
        extFlags = conn->grantValue != 0 ? 0x03 : 0x01;
    }
    _CommMsg msg(_COMM_MSGTYPE_CONNECT_REQUEST, conn->priority, body);
    msg.extFlags = extFlags;
    _postToSrv(conn, msg);
    conn->state = 1;
    conn->srvId = 0;
}

void CommRoutingTable::_postConnAccepted(_Conn* conn)
{
    _postShortMsg(conn->physCli, conn->muxCli, conn->muxCliChannelId, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED,
                  conn->priority, conn->cliId, conn->cliThisId);
}

void CommRoutingTable::_postCliFatalError(_Conn* conn, uint16_t errCode, const char* errMsg)
{
    CommMsgBody body;
    body.composeUINT32(conn->cliId).composeUINT32(conn->cliThisId).composeUINT16(errCode).composeString(errMsg);
    _CommMsg msg(_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, conn->priority, body);
    _postToCli(conn, msg);
}

void CommRoutingTable::_postServiceRequest(_PhysConn* phys, uint32_t kind, const CommMsgBody* nested)
{
    CommMsgBody body;
    body.composeUINT32(kind);
    if (nested)
        body.composeMsgBody(*nested);
    _CommMsg msg(_COMM_MSGTYPE_SERVICEREQUEST, highPriority, body);
    _postToPhysConn(phys, 0, 0, msg);
}

void CommRoutingTable::_postCliQualityUpdate(_Conn* conn, int quality)
{
    if (!conn->physCli || !conn->physSrv || quality < 0)
        return;
    CommMsgBody body;
    body.composeUINT32(conn->cliId).composeUINT32(conn->cliThisId).composeBYTE(static_cast<uint8_t>(quality));
    _CommMsg msg(_COMM_MSGTYPE_CONNQUALITY_CLIUPDATE, conn->priority, body);
    _postToCli(conn, msg);
}

void CommRoutingTable::_postSrvQualityUpdate(_Conn* conn, int quality)
{
    if (!conn->physCli || !conn->physSrv || quality < 0)
        return;
    CommMsgBody body;
    body.composeUINT32(conn->srvId).composeUINT32(conn->srvThisId).composeBYTE(static_cast<uint8_t>(quality));
    _CommMsg msg(_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE, conn->priority, body);
    _postToSrv(conn, msg);
}

void CommRoutingTable::_postSrvIsAlive(_Conn* conn)
{
    _postShortMsg(conn->physSrv, conn->muxSrv, conn->muxSrvChannelId, _COMM_MSGTYPE_CONNQUALITY_SRVISALIVE,
                  conn->priority, conn->srvId, conn->srvThisId);
}

void CommRoutingTable::_postReconnTimer(const std::vector<uint32_t>& cliThisIds)
{
    CommMsgBody body;
    for (uint32_t id : cliThisIds)
        body.composeUINT32(id);
    body.composeUINT32(0);
    _postTimer(_TIMER_RECONN, body, reconntimeout);
}

void CommRoutingTable::_connectPhysConn(_PhysConn* phys)
{
    {
        _ManagerCall call(*this);
        phys->manager->connect(*phys);
    }
    phys->state = _StatePhysConnConnecting;
}

// Finding a link

CommRoutingTable::_PhysConn* CommRoutingTable::_findPhysConn(const char* server, const char* serverObject,
                                                              const char* serverChannel, const char* managerName,
                                                              bool simple, int& mux, uint32_t& muxChannelId,
                                                              uint16_t& errCode, PString& errMsg)
{
    mux = 0;
    muxChannelId = 0;
    PString objectName;
    if (configInUse->rules._isAlias(server, serverObject, serverChannel, managerName, &objectName, simple))
        return _findLocalObject(objectName.c_str(), mux, muxChannelId, errCode, errMsg);
    return _findRoute(server, serverObject, serverChannel, managerName, errCode, errMsg);
}

CommRoutingTable::_PhysConn* CommRoutingTable::_findLocalObject(const char* name, int& mux, uint32_t& muxChannelId,
                                                                 uint16_t& errCode, PString& errMsg)
{
    auto it = serverObjects.find(PString(name));
    if (it == serverObjects.end()) {
        errCode = 3;
        errMsg = "No local object";
        return nullptr;
    }
    PASSERT(it->second.phys->inbound);
    mux = it->second.mux;
    muxChannelId = it->second.muxChannelId;
    return it->second.phys;
}

CommRoutingTable::_PhysConn* CommRoutingTable::_newOutboundPhysConn(const PString& address,
                                                                     const CommRuleTarget& target,
                                                                     const char* server, const char* serverObject,
                                                                     const char* serverChannel)
{
    for (CommThreadManager* manager : managers) {
        bool handles;
        {
            _ManagerCall call(*this);
            handles = manager->isMyAddress(address.c_str());
        }
        if (!handles)
            continue;
        auto phys = std::make_unique<_PhysConn>();
        phys->address = address;
        phys->manager = manager;
        phys->location = target.location;
        phys->pseudo[0] = server;
        phys->pseudo[1] = serverObject;
        phys->pseudo[2] = serverChannel;
        phys->created = getSystemTicksMs();
        phys->lastSubscr = phys->created;
        outboundPhysConns[address] = phys.get();
        return phys.release();
    }
    PLog("Unable to find ThreadManager to handle '%s' address", address.c_str());
    return nullptr;
}

CommRoutingTable::_PhysConn* CommRoutingTable::_findRoute(const char* server, const char* serverObject,
                                                           const char* serverChannel, const char* managerName,
                                                           uint16_t& errCode, PString& errMsg)
{
    CommRoutingTableRules::_MatchedTexts matched;
    const CommRule* rule = nullptr;
    for (const CommRule& r : configInUse->rules.routeRules) {
        matched.clear();
        if (CommRoutingTableRules::_ruleMatch2(matched, r, server, false, serverObject, serverChannel,
                                               managerName)) {
            rule = &r;
            break;
        }
    }
    if (!rule) {
        errCode = 4;
        errMsg = "No route to host";
        return nullptr;
    }
    bool failureMark = false;
    int32_t markedCode = 0;
    _PhysConn* taken = nullptr;
    std::vector<_Candidate> candidates;
    for (const CommRuleTarget& target : rule->targets) {
        PString address;
        CommRoutingTableRules::_substitute(address, matched, target.text.c_str());
        auto it = outboundPhysConns.find(address);
        _PhysConn* phys = it != outboundPhysConns.end()
                              ? it->second
                              : _newOutboundPhysConn(address, target, server, serverObject, serverChannel);
        if (!phys)
            continue;
        if ((maxfailures > 0 && phys->failures >= maxfailures) || phys->failureState == -1) {
            failureMark = true;
            markedCode = phys->lastErrCode;
            continue;
        }
        if (phys->state != _StatePhysConnIdle) {
            taken = phys;
            break;
        }
        candidates.push_back({phys, target.weight});
    }
    if (!taken && !candidates.empty())
        taken = candidates.size() == 1 ? candidates.front().phys : _selectPhysConn(candidates);
    if (taken) {
        PASSERT(!taken->inbound);
        return taken;
    }
    if (failureMark) {
        errCode = markedCode == errCodeRefused ? 20 : 12;
        errMsg = multipleFailuresText;
    }
    else {
        errCode = 4;
        errMsg = "No route to host";
    }
    return nullptr;
}

void CommRoutingTable::_allowedLocations(_LocationSet& allowed)
{
    allowed.clear();
    const auto& properties = configInUse->locationProperties;
    if (properties.empty())
        return;
    const int64_t now = nowSeconds();
    for (auto& [name, attempts] : locationAttempts) {
        while (!attempts.empty() && now - attempts.front().time > locationfailureexpired)
            attempts.pop_front();
    }
    int best = INT_MAX;
    for (const auto& [name, property] : properties) {
        auto it = locationAttempts.find(name);
        bool eligible = it == locationAttempts.end() || static_cast<int32_t>(it->second.size()) < locationattempts;
        if (eligible)
            best = std::min(best, property.priority);
    }
    if (best == INT_MAX)
        return;
    for (const auto& [name, property] : properties) {
        if (property.priority == best)
            allowed.insert(name);
    }
}

CommRoutingTable::_PhysConn* CommRoutingTable::_selectPhysConn(const std::vector<_Candidate>& candidates)
{
    _LocationSet allowed;
    _allowedLocations(allowed);
    std::vector<const _Candidate*> counting;
    for (const _Candidate& c : candidates) {
        if (allowed.empty() || c.phys->location.isEmpty() || allowed.count(c.phys->location))
            counting.push_back(&c);
    }
    if (counting.empty())
        return nullptr;
    int32_t fewest = INT32_MAX;
    for (const _Candidate* c : counting)
        fewest = std::min(fewest, c->phys->failures);
    std::vector<const _Candidate*> kept;
    uint32_t total = 0;
    for (const _Candidate* c : counting) {
        if (c->phys->failures == fewest) {
            kept.push_back(c);
            total += static_cast<uint32_t>(c->weight);
        }
    }
    if (kept.size() == 1 || total == 0)
        return kept.front()->phys;
    randomState = randomState * 214013u + 2531011u;
    const uint32_t r = ((randomState >> 16) & 0x7FFF) % total;
    uint32_t sum = 0;
    for (const _Candidate* c : kept) {
        sum += static_cast<uint32_t>(c->weight);
        if (sum > r)
            return c->phys;
    }
    return kept.back()->phys;
}

// Link events

void CommRoutingTable::physicalConnConnected(_PhysConn* phys, int thread, int slot, uint32_t channelId,
                                             int isLocal)
{
    PLock lock(tableLock);
    _checkNoManagerCall();
    if (shutDown)
        return;
    PASSERT(phys->state == _StatePhysConnAccepted || phys->state == _StatePhysConnConnecting ||
            phys->state == _StatePhysConnReconnecting);
    phys->thread = thread;
    phys->slot = slot;
    phys->channelId = channelId;
    if (isLocal >= 0)
        phys->isLocal = isLocal;
    phys->state = _StatePhysConnOk;
    phys->failures = 0;
    phys->lastErrCode = 0;
    phys->firstFailureTime = 0;
    phys->failureState = 0;
    const std::vector<_Conn*> waiting(phys->cliConns.begin(), phys->cliConns.end());
    for (_Conn* conn : waiting) {
        PASSERT(conn->physSrv == phys && conn->state == 0);
        _postConnectRequest(conn);
    }
    const std::vector<_Subscr*> subscrs(phys->cliSubscrs.begin(), phys->cliSubscrs.end());
    for (_Subscr* subscr : subscrs) {
        PASSERT(subscr->physSrv == phys && subscr->state == 0);
        if (!subscr->frozen)
            _postSubscrRequest(subscr);
    }
    const std::vector<_SubscrLight*> lights(phys->cliSubscrsLight.begin(), phys->cliSubscrsLight.end());
    for (_SubscrLight* subscr : lights) {
        PASSERT(subscr->physSrv == phys && subscr->state == 0);
        _postSubscrLightRequest(subscr);
    }
    if (!phys->inbound && phys->manager->forceClientDisconnect) {
        for (CommThreadManager* manager : managers) {
            if (manager->allowClientDisconnect && manager->acceptCancelled) {
                _ManagerCall call(*this);
                manager->acceptReinstate();
            }
        }
    }
    _dropPendingThreads();
}

void CommRoutingTable::_recordLocationFailure(_PhysConn* phys)
{
    if (phys->location.isEmpty())
        return;
    auto it = locationAttempts.find(phys->location);
    if (it == locationAttempts.end())
        return;
    const int64_t now = nowSeconds();
    if (it->second.empty() || it->second.back().time <= now)
        it->second.push_back({now});
}

void CommRoutingTable::physicalConnFailure(_PhysConn* phys, int failures, int errCode)
{
    PLock lock(tableLock);
    _checkNoManagerCall();
    if (shutDown)
        return;
    PASSERT(!phys->inbound);
    _forceClientsDisconnect(phys);
    phys->state = _StatePhysConnIdle;
    _recordLocationFailure(phys);
    if (failures < 0) {
        PLog("CommRoutingTable: remotePhysConn unrecoverable failure - will be ignored");
        phys->failureState = -1;
        phys->lastErrCode = errCode;
    }
    else {
        phys->failures += failures;
        phys->lastErrCode = errCode;
        int32_t fewest = INT32_MAX;
        for (auto& [address, other] : outboundPhysConns)
            fewest = std::min(fewest, other->failures);
        if (fewest > 0 && fewest != INT32_MAX) {
            for (auto& [address, other] : outboundPhysConns)
                other->failures -= fewest;
        }
        if (failurestimeout > 0) {
            const uint32_t now = getSystemTicksMs();
            if (phys->failureState == 0) {
                phys->firstFailureTime = now;
                phys->failureState = 1;
            }
            else if (phys->failureState == 1 &&
                     now - phys->firstFailureTime > static_cast<uint32_t>(failurestimeout) * 1000u) {
                PLog("CommRoutingTable: remotePhysConn exceeded failures timeout - will be ignored");
                phys->failureState = -1;
            }
        }
    }
    PASSERT(phys->srvConns.empty() && phys->srvSubscrs.empty() && phys->srvSubscrsLight.empty());
    std::vector<uint32_t> reconnect;
    const std::vector<_Conn*> waiting(phys->cliConns.begin(), phys->cliConns.end());
    for (_Conn* conn : waiting) {
        PASSERT(conn->physSrv == phys && conn->state == 0 && conn->srvThisId == 0 && conn->cliThisId != 0);
        phys->cliConns.erase(conn);
        conn->physSrv = nullptr;
        reconnect.push_back(conn->cliThisId);
    }
    if (!reconnect.empty())
        _postReconnTimer(reconnect);
    _failPhysConnSubscrs(phys);
    if (phys->manager->forceClientDisconnect) {
        CommMsgBody body;
        body.composeString(phys->pseudo[0].c_str())
            .composeString(phys->pseudo[1].c_str())
            .composeString(phys->pseudo[2].c_str());
        _postTimer(_TIMER_PHYSRECONNECT, body, reconntimeout);
    }
    _dropPendingThreads();
}

void CommRoutingTable::_forceClientsDisconnect(_PhysConn* phys)
{
    if (!phys->manager->forceClientDisconnect || phys->inbound)
        return;
    PLog("CommRoutingTable::_forceClientsDisconnect: %s", phys->address.c_str());
    std::vector<_PhysConn*> clients;
    auto collect = [&](_PhysConn* client) {
        if (client && client->manager->allowClientDisconnect &&
            std::find(clients.begin(), clients.end(), client) == clients.end())
            clients.push_back(client);
    };
    for (_Conn* conn : phys->cliConns) {
        PASSERT(conn->physSrv == phys);
        collect(conn->physCli);
    }
    for (_Subscr* subscr : phys->cliSubscrs) {
        PASSERT(subscr->physSrv == phys);
        for (_SubscrLeaf* leaf : subscr->leaves)
            collect(leaf->physCli);
    }
    for (_SubscrLight* subscr : phys->cliSubscrsLight) {
        PASSERT(subscr->physSrv == phys);
        for (_SubscrLightLeaf* leaf : subscr->leaves)
            collect(leaf->physCli);
    }
    for (CommThreadManager* manager : managers) {
        if (manager->allowClientDisconnect && !manager->acceptCancelled) {
            _ManagerCall call(*this);
            manager->acceptCancel();
        }
    }
    for (_PhysConn* client : clients) {
        _ManagerCall call(*this);
        client->manager->forceDisconnect(*client);
    }
}

void CommRoutingTable::physicalConnDisconnected(_PhysConn* phys, uint32_t errCode)
{
    PLock lock(tableLock);
    _checkNoManagerCall();
    if (shutDown)
        return;
    if (performanceCounting && phys->inbound && phys->isLocal == 0) {
        ++disconnects;
        if (errCode == 0xF001 || errCode == 0xF002)
            ++timeouts;
    }
    _recordLocationFailure(phys);
    _physicalConnClosed(phys, _StatePhysConnIdle);
}

void CommRoutingTable::physicalConnReconnecting(_PhysConn* phys)
{
    PLock lock(tableLock);
    _checkNoManagerCall();
    if (shutDown)
        return;
    _physicalConnClosed(phys, _StatePhysConnReconnecting);
}

void CommRoutingTable::_physicalConnClosed(_PhysConn* phys, int state)
{
    phys->state = state;
    _closePhysConnObjects(phys, -1);
    if (phys->inbound) {
        incomingPhysConns.erase(phys);
        objectPhysConns.erase(phys);
        delete phys;
    }
}

void CommRoutingTable::disconnectManagerThread(CommThreadManager* manager, int thread)
{
    PLock lock(tableLock);
    if (managerCalls > 0) {
        pendingThreadDrops.emplace_back(manager, thread);
        return;
    }
    std::vector<_PhysConn*> closed;
    for (_PhysConn* phys : incomingPhysConns) {
        if (phys->manager == manager && phys->thread == thread)
            closed.push_back(phys);
    }
    for (_PhysConn* phys : closed)
        physicalConnDisconnected(phys, 0);
}

void CommRoutingTable::_closePhysConnObjects(_PhysConn* phys, int mux)
{
    std::vector<_Conn*> clientSide; // their server was behind this link
    for (_Conn* conn : phys->cliConns) {
        PASSERT(conn->physSrv == phys);
        if (mux == -1 || conn->muxSrv == mux)
            clientSide.push_back(conn);
    }
    std::vector<_Conn*> serverSide; // their client was behind this link
    for (_Conn* conn : phys->srvConns) {
        PASSERT(conn->physCli == phys);
        if (mux == -1 || conn->muxCli == mux)
            serverSide.push_back(conn);
    }

    if (phys->inbound) {
        for (_Conn* conn : clientSide) {
            _postCliFatalError(conn, 9, inboundLostText);
            _delConn(conn);
        }
    }
    else if (!phys->cliConns.empty()) {
        std::vector<uint32_t> reconnect;
        for (_Conn* conn : clientSide) {
            _postShortMsg(conn->physCli, conn->muxCli, conn->muxCliChannelId,
                          _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT, highPriority, conn->cliId,
                          conn->cliThisId);
            _postShortMsg(conn->physCli, conn->muxCli, conn->muxCliChannelId,
                          _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, conn->priority, conn->cliId,
                          conn->cliThisId);
            conn->state = 0;
            if (conn->srvThisId != 0) {
                srvConns.remove(conn->srvThisId);
                conn->srvThisId = 0;
            }
            phys->cliConns.erase(conn);
            conn->physSrv = nullptr;
            reconnect.push_back(conn->cliThisId);
        }
        _postReconnTimer(reconnect);
    }
    for (_Conn* conn : serverSide) {
        _postShortMsg(conn->physSrv, conn->muxSrv, conn->muxSrvChannelId,
                      _COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT, highPriority, conn->srvId,
                      conn->srvThisId);
        _postShortMsg(conn->physSrv, conn->muxSrv, conn->muxSrvChannelId,
                      _COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT, conn->priority, conn->srvId, conn->srvThisId);
        _delConn(conn);
    }
    _closePhysConnSubscrs(phys, mux);
    if (phys->inbound) {
        for (auto it = serverObjects.begin(); it != serverObjects.end();) {
            if (it->second.phys == phys && (mux == -1 || it->second.mux == mux))
                it = serverObjects.erase(it);
            else
                ++it;
        }
    }
}

void CommRoutingTable::_dropPendingThreads()
{
    while (managerCalls == 0 && !pendingThreadDrops.empty()) {
        const auto [manager, thread] = pendingThreadDrops.front();
        pendingThreadDrops.erase(pendingThreadDrops.begin());
        disconnectManagerThread(manager, thread);
    }
}

// Reconnection and deletion of logical connections

void CommRoutingTable::_reconnectConn(_Conn* conn)
{
    int mux = 0;
    uint32_t muxChannelId = 0;
    uint16_t errCode = 0;
    PString errMsg;
    const char* managerName = conn->physCli && conn->physCli->manager ? conn->physCli->manager->getName() : nullptr;
    _PhysConn* phys = _findPhysConn(conn->server.c_str(), conn->serverObject.c_str(), conn->serverChannel.c_str(),
                                    managerName, false, mux, muxChannelId, errCode, errMsg);
    if (!phys) {
        _postCliFatalError(conn, errCode, errMsg.c_str());
        _delConn(conn);
        return;
    }
    PASSERT(conn->physSrv == nullptr);
    conn->physSrv = phys;
    conn->muxSrv = mux;
    conn->muxSrvChannelId = muxChannelId;
    phys->cliConns.insert(conn);
    switch (phys->state) {
    case _StatePhysConnIdle:
        _connectPhysConn(phys);
        break;
    case _StatePhysConnConnecting:
    case _StatePhysConnReconnecting:
        break;
    case _StatePhysConnOk:
        _postConnectRequest(conn);
        break;
    default:
        PASSERT(false);
    }
}

void CommRoutingTable::_delConn(_Conn* conn)
{
    if (conn->physSrv) {
        const size_t erased = conn->physSrv->cliConns.erase(conn);
        PASSERT(erased == 1);
    }
    PASSERT(conn->physCli);
    const size_t erased = conn->physCli->srvConns.erase(conn);
    PASSERT(erased == 1);
    if (conn->inPreConnectedList)
        _removePreConn(conn, "CommRoutingTable:_delConn - connection not found in pre-connection map: cliId=%08X, "
                             "muxCli=%08X (%d)");
    if (conn->srvThisId != 0)
        srvConns.remove(conn->srvThisId);
    cliConns.remove(conn->cliThisId);
    delete conn;
}

void CommRoutingTable::_removePreConn(_Conn* conn, const char* format)
{
    auto& pre = conn->physCli->cliPreConns;
    auto it = pre.find({conn->cliId, conn->muxCli});
    if (it != pre.end() && it->second == conn)
        pre.erase(it);
    else
        PLog(format, conn->cliId, static_cast<uint32_t>(conn->muxCli), static_cast<int>(pre.size()));
    conn->inPreConnectedList = false;
}

// Timer kinds

void CommRoutingTable::_timerReconn(_CommMsg& msg)
{
    CommMsgParser parser(msg.body);
    for (;;) {
        uint32_t id;
        parser.parseUINT32(id);
        if (id == 0)
            break;
        if (_Conn* conn = cliConns.find(id))
            _reconnectConn(conn);
    }
}

void CommRoutingTable::_timerPhysReconnect(_CommMsg& msg)
{
    const char* names[3];
    CommMsgParser(msg.body).parseString(names[0]).parseString(names[1]).parseString(names[2]);
    PLog("CommRoutingTable: timer _TIMER_PHYSRECONNECT: '%s'/'%s'/'%s'", names[0], names[1], names[2]);
    int mux = 0;
    uint32_t muxChannelId = 0;
    uint16_t errCode = 0;
    PString errMsg;
    _PhysConn* phys = _findPhysConn(names[0], names[1], names[2], nullptr, true, mux, muxChannelId, errCode, errMsg);
    if (!phys) {
        PLog("CommRoutingTable: timer _TIMER_PHYSRECONNECT: phys connection not found, errCode=%d,errMsg='%s'",
             errCode, errMsg.c_str());
        return;
    }
    if (phys->manager->forceClientDisconnect && !phys->inbound && phys->state == _StatePhysConnIdle)
        _connectPhysConn(phys);
}

// Quality and liveness

void CommRoutingTable::serviceRequest(_PhysConn* phys, uint32_t kind, CommMsgBody* body)
{
    if (kind == 3) {
        PASSERT(body);
        int32_t quality;
        CommMsgParser(*body).parseINT32(quality);
        setPhysicalConnectionQuality(phys, quality);
        if (quality == qualityTooLate) {
            PLock lock(tableLock);
            if (performanceCounting)
                ++delays;
        }
    }
    else if (kind == 2) {
        physicalConnIsAlive(phys);
    }
    else {
        PLog("Service request %d", static_cast<int>(kind));
        PASSERT(false);
    }
}

void CommRoutingTable::setPhysicalConnectionQuality(_PhysConn* phys, int quality)
{
    PLock lock(tableLock);
    _checkNoManagerCall();
    const uint32_t start = getSystemTicksMs();
    if (!phys->qualityRequired) {
        PLog("CommRoutingTable::setPhysicalConnectionQuality: qualityRequired is not set");
        phys->qualityRequired = true;
    }
    if (quality < 0)
        quality = 0;
    if (quality <= 100) {
        if (quality == phys->quality)
            return;
        phys->quality = quality;
    }
    const std::vector<_Conn*> asClient(phys->cliConns.begin(), phys->cliConns.end());
    for (_Conn* conn : asClient) {
        if (conn->wantQualityUpdates)
            _postCliQualityUpdate(conn, quality);
    }
    const std::vector<_Conn*> asServer(phys->srvConns.begin(), phys->srvConns.end());
    for (_Conn* conn : asServer) {
        if (conn->wantQualityUpdates)
            _postSrvQualityUpdate(conn, quality);
    }
    const uint32_t took = getSystemTicksMs() - start;
    if (took > longProcessingTicks)
        PLog("CommRoutingTable::setPhysicalConnectionQuality: long processing (%d ticks)", static_cast<int>(took));
}

void CommRoutingTable::physicalConnIsAlive(_PhysConn* phys)
{
    PLock lock(tableLock);
    _checkNoManagerCall();
    const uint32_t start = getSystemTicksMs();
    const std::vector<_Conn*> asServer(phys->srvConns.begin(), phys->srvConns.end());
    for (_Conn* conn : asServer) {
        if (!conn->wantIsAlive)
            continue;
        _postSrvIsAlive(conn);
        PLog("CommRoutingTable: _COMM_MSGTYPE_CONNQUALITY_SRVISALIVE sent for conn->srvThisId=%08X", conn->srvThisId);
        conn->wantIsAlive = false;
    }
    const uint32_t took = getSystemTicksMs() - start;
    if (took > longProcessingTicks)
        PLog("CommRoutingTable::physicalConnIsAlive: long processing (%d ticks)", static_cast<int>(took));
}
