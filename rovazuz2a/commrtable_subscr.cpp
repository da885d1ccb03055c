#include <cstring>
#include <exception>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtable_routeframe.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
constexpr uint8_t refusalPriority = 6;
constexpr int stageAfterLookup = 2;
constexpr int stageAfterApply = 3;
constexpr int stageFanOut = 4;
constexpr int stageFirstPush = 5;
constexpr int pushStamps = 6;

using Table = CommRoutingTable;

const char* addressOf(const Table::_PhysConn* phys)
{
    return phys ? phys->address.c_str() : "";
}

// The lookups of both kinds of subscription: the id map slot, then the source, then the peer.
template <class S>
S* findSrvSubscr(const PlibIdMap<S*>& map, uint32_t srvThisId, Table::_PhysConn* phys, int mux, uint8_t type)
{
    S* subscr = map.find(srvThisId);
    if (!subscr) {
        PLog("CommRoutingTable: msg type=%02X for unknown srvSubscrId=%08X - ignored", type, srvThisId);
        return nullptr;
    }
    PASSERT(subscr->srvThisId == srvThisId);
    if (subscr->physSrv != phys || subscr->muxSrv != mux) {
        PLog("CommRoutingTable: msg type=%02X for srvSubscrId=%08X from invalid source '%s'/%d - ignored", type,
             srvThisId, addressOf(phys), mux);
        return nullptr;
    }
    return subscr;
}

template <class L>
L* findLeaf(const PlibIdMap<L*>& map, uint32_t cliThisId, Table::_PhysConn* phys, int mux, uint8_t type)
{
    L* leaf = map.find(cliThisId);
    if (!leaf) {
        PLog("CommRoutingTable: msg type=%02X for unknown cliSubscrId=%08X - ignored", type, cliThisId);
        return nullptr;
    }
    PASSERT(leaf->cliThisId == cliThisId);
    if (leaf->physCli != phys || leaf->muxCli != mux) {
        PLog("CommRoutingTable: msg type=%02X for subscrId=%08X from invalid source '%s'/%d - ignored", type,
             cliThisId, addressOf(phys), mux);
        return nullptr;
    }
    return leaf;
}

template <class L>
L* checkLeafPeer(L* leaf, uint8_t type, uint32_t cliThisId, uint32_t peerId)
{
    if (leaf && peerId != leaf->cliId) {
        PLog("CommRoutingTable: msg type=%02X for cliSubscrId=%08X with msg.peerId=%08X != subscr.cliId=%08X - ignored",
             type, cliThisId, peerId, leaf->cliId);
        return nullptr;
    }
    return leaf;
}

template <class L>
L* findLeafByCliId(const PlibIdMap<L*>& map, uint32_t cliId, Table::_PhysConn* phys, int mux)
{
    L* found = nullptr;
    map.forEach([&](uint32_t, L* leaf) {
        if (!found && leaf->cliId == cliId && leaf->physCli == phys && leaf->muxCli == mux)
            found = leaf;
    });
    return found;
}

template <class S>
S* findByName(const std::set<S*, Table::_SubscrSetCmpName>& set, const char* server, const char* object,
              const char* channel)
{
    const Table::_SubscrKey key{PString(server), PString(object), PString(channel)};
    auto it = set.find(&key);
    return it == set.end() ? nullptr : *it;
}

// The leading ids of a subscription message and what comes after them.
struct Ids
{
    uint32_t thisId = 0;
    uint32_t peerId = 0;
};

Ids parseIds(CommMsgParser& parser)
{
    Ids ids;
    parser.parseUINT32(ids.thisId).parseUINT32(ids.peerId);
    return ids;
}

// The three kinds of subscription request and how each is answered.
struct RequestKindRow
{
    uint8_t fatalType;
    const char* exceptionFormat;
};

const RequestKindRow requestKinds[] = {
    {_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR,
     "Exception in _COMM_MSGTYPE_SUBSCRIPTION_REQUEST '%s' err='%s'\nserver='%s', serverObject='%s', "
     "serverChannel='%s'subscription %s "},
    {_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR,
     "Exception in _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1 '%s' err='%s' server='%s', serverObject='%s', "
     "serverChannel='%s'subscription %s"},
    {_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR,
     "Exception in _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST '%s' err='%s'\nserver='%s', serverObject='%s', "
     "serverChannel='%s'subscription %s "},
};

// The log line of each traffic kind when the last column is printed.
const char* const trafficLines[] = {
    "Traffic subscr: %s/%s/%s",       "Traffic subscr update: %s/%s/%s",
    "Traffic subscr from client: %s/%s/%s", "Traffic subscr to server: %s/%s/%s",
    "Traffic subscr from server: %s/%s/%s", "Traffic subscr from server: %s/%s/%s",
};
} // namespace

PString CommRoutingTable::_currentErrorText()
{
    try {
        throw;
    } catch (const PError& e) {
        return PString(e.message());
    } catch (const std::exception& e) {
        return PString(e.what());
    } catch (...) {
        return PString("unknown exception");
    }
}

// Lookups

bool CommRoutingTable::_srvPeerMatches(const _SubscrState* s, uint8_t type, uint32_t srvThisId, uint32_t peerId,
                                       bool zeroPasses)
{
    if (peerId == s->srvId || (zeroPasses && peerId == 0))
        return true;
    PLog("CommRoutingTable: msg type=%02X for srvSubscrId=%08X with msg.peerId=%08X != subscr.srvId=%08X - ignored",
         type, srvThisId, peerId, s->srvId);
    return false;
}

CommRoutingTable::_Subscr* CommRoutingTable::_getSrvSubscr(uint32_t srvThisId, _PhysConn* phys, int mux,
                                                           uint8_t type)
{
    return findSrvSubscr(srvSubscrs, srvThisId, phys, mux, type);
}

CommRoutingTable::_Subscr* CommRoutingTable::_getSrvSubscrChecked(uint32_t srvThisId, _PhysConn* phys, int mux,
                                                                  uint8_t type, uint32_t peerId)
{
    _Subscr* subscr = _getSrvSubscr(srvThisId, phys, mux, type);
    return subscr && _srvPeerMatches(subscr, type, srvThisId, peerId, false) ? subscr : nullptr;
}

CommRoutingTable::_SubscrLeaf* CommRoutingTable::_getSubscrLeaf(uint32_t cliThisId, _PhysConn* phys, int mux,
                                                                uint8_t type)
{
    return findLeaf(subscrLeaves, cliThisId, phys, mux, type);
}

CommRoutingTable::_SubscrLeaf* CommRoutingTable::_getSubscrLeafChecked(uint32_t cliThisId, _PhysConn* phys, int mux,
                                                                       uint8_t type, uint32_t peerId)
{
    return checkLeafPeer(_getSubscrLeaf(cliThisId, phys, mux, type), type, cliThisId, peerId);
}

CommRoutingTable::_SubscrLeaf* CommRoutingTable::_findSubscrLeafByCliId(uint32_t cliId, _PhysConn* phys, int mux)
{
    return findLeafByCliId(subscrLeaves, cliId, phys, mux);
}

CommRoutingTable::_SubscrLight* CommRoutingTable::_getSrvSubscrLight(uint32_t srvThisId, _PhysConn* phys, int mux,
                                                                     uint8_t type)
{
    return findSrvSubscr(srvSubscrsLight, srvThisId, phys, mux, type);
}

CommRoutingTable::_SubscrLight* CommRoutingTable::_getSrvSubscrLightChecked(uint32_t srvThisId, _PhysConn* phys,
                                                                            int mux, uint8_t type, uint32_t peerId)
{
    _SubscrLight* subscr = _getSrvSubscrLight(srvThisId, phys, mux, type);
    return subscr && _srvPeerMatches(subscr, type, srvThisId, peerId, false) ? subscr : nullptr;
}

CommRoutingTable::_SubscrLightLeaf* CommRoutingTable::_getSubscrLightLeaf(uint32_t cliThisId, _PhysConn* phys,
                                                                          int mux, uint8_t type)
{
    return findLeaf(subscrLightLeaves, cliThisId, phys, mux, type);
}

CommRoutingTable::_SubscrLightLeaf* CommRoutingTable::_getSubscrLightLeafChecked(uint32_t cliThisId, _PhysConn* phys,
                                                                                 int mux, uint8_t type,
                                                                                 uint32_t peerId)
{
    return checkLeafPeer(_getSubscrLightLeaf(cliThisId, phys, mux, type), type, cliThisId, peerId);
}

CommRoutingTable::_SubscrLightLeaf* CommRoutingTable::_findSubscrLightLeafByCliId(uint32_t cliId, _PhysConn* phys,
                                                                                  int mux)
{
    return findLeafByCliId(subscrLightLeaves, cliId, phys, mux);
}

CommRoutingTable::_SubscrLeaf* CommRoutingTable::_findLeafForMsg(_RouteFrame& f, uint32_t thisId, uint32_t peerId,
                                                                 const char* what)
{
    if (thisId != 0)
        return _getSubscrLeafChecked(thisId, f.phys, f.mux, f.msg.type, peerId);
    _SubscrLeaf* leaf = _findSubscrLeafByCliId(peerId, f.phys, f.mux);
    if (!leaf && what)
        PLog("Unable to find subscr for %s with cliId=%08X and physConn='%s'", what, peerId, addressOf(f.phys));
    return leaf;
}

CommRoutingTable::_SubscrLightLeaf* CommRoutingTable::_findLightLeafForMsg(_RouteFrame& f, uint32_t thisId,
                                                                           uint32_t peerId, const char* what)
{
    if (thisId != 0)
        return _getSubscrLightLeafChecked(thisId, f.phys, f.mux, f.msg.type, peerId);
    _SubscrLightLeaf* leaf = _findSubscrLightLeafByCliId(peerId, f.phys, f.mux);
    if (!leaf && what)
        PLog("Unable to find subscr for %s with cliId=%08X and physConn='%s'", what, peerId, addressOf(f.phys));
    return leaf;
}

bool CommRoutingTable::_matchesAlias(const char* server)
{
    CommRoutingTableRules::_MatchedTexts matched;
    for (const CommRule& rule : configInUse->rules.aliasRules) {
        if (CommRoutingTableRules::_ruleMatch2(matched, rule, server, true, nullptr, nullptr, nullptr))
            return true;
    }
    return false;
}

// Posting

void CommRoutingTable::_postToLeaf(const _SubscrLeafCommon* leaf, _CommMsg& msg, bool direct, uint32_t* stamps)
{
    _postToPhysConn(leaf->physCli, leaf->muxCli, leaf->muxCliChannelId, msg, direct, stamps);
}

void CommRoutingTable::_postSharedToLeaf(const _SubscrLeafCommon* leaf, uint8_t type, uint8_t priority,
                                         const CommMsgBody& shared, bool direct, uint32_t* stamps)
{
    _CommMsg msg;
    msg.initShared(type, priority, shared);
    msg.flags |= _CommMsg::flagIdPatch;
    msg.recvId = leaf->cliId;
    msg.sendId = leaf->cliThisId;
    _postToLeaf(leaf, msg, direct, stamps);
}

void CommRoutingTable::_postLeafShort(const _SubscrLeafCommon* leaf, uint8_t type, uint8_t priority)
{
    _postShortMsg(leaf->physCli, leaf->muxCli, leaf->muxCliChannelId, type, priority, leaf->cliId, leaf->cliThisId);
}

void CommRoutingTable::_postLeafFatalError(const _SubscrLeafCommon* leaf, uint8_t type, uint8_t priority,
                                           uint16_t errCode, const char* errMsg)
{
    CommMsgBody body;
    body.composeUINT32(leaf->cliId).composeUINT32(leaf->cliThisId).composeUINT16(errCode).composeString(errMsg);
    _CommMsg msg(type, priority, body);
    _postToLeaf(leaf, msg);
}

void CommRoutingTable::_postToSrvSubscr(const _SubscrState* s, _CommMsg& msg, bool direct)
{
    _postToPhysConn(s->physSrv, s->muxSrv, s->muxSrvChannelId, msg, direct);
}

void CommRoutingTable::_postSubscrAccepted(_SubscrLeaf* leaf)
{
    _postLeafShort(leaf, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, leaf->subscr->priority);
}

void CommRoutingTable::_postSubscrAccepted(_SubscrLightLeaf* leaf)
{
    _postLeafShort(leaf, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED, leaf->subscr->priority);
}

void CommRoutingTable::_countSubscrTraffic(const _SubscrState* s, int kind, size_t bytes, uint32_t number)
{
    const int column = s->trafficIndex;
    if (column < 0)
        return;
    subscrTrafficBytes[kind][column] += static_cast<uint32_t>(bytes);
    subscrTrafficNumbers[kind][column] += number;
    if (trafficprintlast && static_cast<uint32_t>(column) + 1 == subscrColumnsUsed)
        PLog(trafficLines[kind], s->server.c_str(), s->serverObject.c_str(), s->serverChannel.c_str());
}

void CommRoutingTable::_postToSubscrLeafs(_Subscr* subscr, uint8_t type, CommMsgBody& body, uint32_t* stageTicks,
                                          bool syncedOnly)
{
    const uint32_t start = stageTicks ? getSystemTicksMs() : 0;
    const size_t leafSize = subscr->leaves.size();
    _countSubscrTraffic(subscr, _trafficUpdate, body._size() * leafSize, static_cast<uint32_t>(leafSize));
    body.makeShared();
    for (_SubscrLeaf* leaf : subscr->leaves) {
        if (leaf->frozen != 0 || (syncedOnly && !leaf->sync))
            continue;
        if (!stageTicks) {
            _postSharedToLeaf(leaf, type, subscr->priority, body, true);
            continue;
        }
        uint32_t stamps[pushStamps] = {};
        uint32_t previous = getSystemTicksMs();
        _postSharedToLeaf(leaf, type, subscr->priority, body, true, stamps);
        for (int i = 0; i < pushStamps; ++i) {
            if (stamps[i] == 0)
                continue;
            stageTicks[stageFirstPush + i] += stamps[i] - previous;
            previous = stamps[i];
        }
        stageTicks[stageFirstPush + pushStamps] += getSystemTicksMs() - previous;
    }
    if (stageTicks)
        stageTicks[stageFanOut] = getSystemTicksMs() - start;
}

void CommRoutingTable::_postToAllLeafs(_Subscr* subscr, uint8_t type, CommMsgBody& body)
{
    body.makeShared();
    for (_SubscrLeaf* leaf : subscr->leaves)
        _postSharedToLeaf(leaf, type, subscr->priority, body, false);
}

void CommRoutingTable::_postToAllLeafs(_SubscrLight* subscr, uint8_t type, CommMsgBody& body)
{
    body.makeShared();
    for (_SubscrLightLeaf* leaf : subscr->leaves)
        _postSharedToLeaf(leaf, type, subscr->priority, body, false);
}

// Records

void CommRoutingTable::_initSubscrState(_SubscrState* s, const char* server, const char* serverObject,
                                        const char* serverChannel)
{
    s->server = server;
    s->serverObject = serverObject;
    s->serverChannel = serverChannel;
    s->_subscrUniqueId = ++lastUniqueId;
    if (subscrColumnsUsed != 0)
        s->trafficIndex = _findTrafficPosition(subscrTrafficEntries, server, serverObject, serverChannel);
}

void CommRoutingTable::_initLeaf(_SubscrLeafCommon* leaf, _PhysConn* phys, int mux, uint32_t muxChannelId,
                                 uint32_t cliId)
{
    leaf->cliId = cliId;
    leaf->physCli = phys;
    leaf->muxCli = mux;
    leaf->muxCliChannelId = muxChannelId;
}

// The record is entered by name and on its link at once; the link is brought up or the request
// sent, as for a resubscription.
CommRoutingTable::_Subscr* CommRoutingTable::_createSubscr(const char* server, const char* serverObject,
                                                           const char* serverChannel, _PhysConn* phys, int mux,
                                                           uint32_t muxChannelId)
{
    auto subscr = std::make_unique<_Subscr>();
    _initSubscrState(subscr.get(), server, serverObject, serverChannel);
    subscr->version = sendnewsubscription ? 1 : 0;
    if (acceptnewsubscription)
        subscr->setPercentOfDeletedItems(percentofdeleteditems);
    _SubscrSetByName.insert(subscr.get());
    _Subscr* created = subscr.release();
    _attachSubscr(created, false, phys, mux, muxChannelId);
    return created;
}

CommRoutingTable::_SubscrLeaf* CommRoutingTable::_createSubscrLeaf(_Subscr* subscr, _PhysConn* phys, int mux,
                                                                   uint32_t muxChannelId, uint32_t cliId,
                                                                   CommMsgBody& request, int version)
{
    auto leaf = std::make_unique<_SubscrLeaf>();
    _initLeaf(leaf.get(), phys, mux, muxChannelId, cliId);
    leaf->subscr = subscr;
    leaf->version = version;
    leaf->request.moveFrom(request);
    _countSubscrTraffic(subscr, _trafficFromCli, leaf->request._size());
    leaf->cliThisId = subscrLeaves.add(leaf.get());
    subscr->leaves.insert(leaf.get());
    phys->srvSubscrs.insert(leaf.get());
    if (strncmp(subscr->serverObject.c_str(), "table.", 6) == 0) {
        ++phys->tableSubscrs;
        phys->lastSubscr = getSystemTicksMs();
    }
    return leaf.release();
}

void CommRoutingTable::_attachSubscr(_SubscrState* s, bool light, _PhysConn* phys, int mux, uint32_t muxChannelId)
{
    PASSERT(!s->physSrv);
    s->physSrv = phys;
    s->muxSrv = mux;
    s->muxSrvChannelId = muxChannelId;
    if (light)
        phys->cliSubscrsLight.insert(static_cast<_SubscrLight*>(s));
    else
        phys->cliSubscrs.insert(static_cast<_Subscr*>(s));
    switch (phys->state) {
    case _StatePhysConnIdle:
        _connectPhysConn(phys);
        break;
    case _StatePhysConnConnecting:
    case _StatePhysConnReconnecting:
        break;
    case _StatePhysConnOk:
        if (light)
            _postSubscrLightRequest(static_cast<_SubscrLight*>(s));
        else
            _postSubscrRequest(static_cast<_Subscr*>(s));
        break;
    default:
        PASSERT(false);
    }
}

void CommRoutingTable::_postSubscrRequest(_Subscr* subscr)
{
    PASSERT(subscr->srvThisId == 0);
    subscr->srvThisId = srvSubscrs.add(subscr);
    CommMsgBody body;
    body.composeUINT32(subscr->srvThisId)
        .composeString(subscr->server.c_str())
        .composeString(subscr->serverObject.c_str())
        .composeString(subscr->serverChannel.c_str());
    uint8_t type = _COMM_MSGTYPE_SUBSCRIPTION_REQUEST;
    if (subscr->version == 1) {
        subscr->composeSyncRequestExPhase1(body);
        type = _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1;
    }
    else {
        subscr->composeSyncRequest(body);
    }
    _countSubscrTraffic(subscr, _trafficToSrv, body._size());
    _CommMsg msg(type, subscr->priority, body);
    _postToSrvSubscr(subscr, msg);
    subscr->state = 2;
    subscr->srvId = 0;
}

// The request

void CommRoutingTable::_onSubscrRequest(_RouteFrame& f)
{
    _subscrRequest(f, _requestPlain);
}

void CommRoutingTable::_onSubscrRequestEx(_RouteFrame& f)
{
    _subscrRequest(f, _requestEx);
}

void CommRoutingTable::_onSubscrLightRequest(_RouteFrame& f)
{
    _subscrRequest(f, _requestLight);
}

void CommRoutingTable::_subscrRequest(_RouteFrame& f, _RequestKind kind)
{
    CommMsgParser parser(f.msg.body);
    uint32_t cliId;
    PString names[3];
    parser.parseUINT32(cliId).parseStringP(names[0]).parseStringP(names[1]).parseStringP(names[2]);
    f.msg.body._cutPrefix(parser._shift());

    f.lock();
    const std::vector<PString> sources{PString(addressOf(f.phys))};
    const bool allowed =
        configInUse->rules.checkSubscriptionRestrictions(names[0], names[1], names[2], sources, &subscriptionsDenied);
    const bool local = allowed && _matchesAlias(names[0].c_str());
    if (local)
        names[0] = "";
    bool found = false;
    try {
        if (!allowed) {
            CommMsgBody body;
            body.composeUINT32(cliId).composeUINT32(0).composeUINT16(4).composeString("No allowed route to host");
            _CommMsg refusal(requestKinds[kind].fatalType, refusalPriority, body);
            _postToPhysConn(f.phys, f.mux, f.muxChannelId, refusal);
            return;
        }
        _subscrRequestLocked(f, kind, cliId, names, local, f.msg.body, found);
    } catch (...) {
        PLog(requestKinds[kind].exceptionFormat, addressOf(f.phys), _currentErrorText().c_str(), names[0].c_str(),
             names[1].c_str(), names[2].c_str(), found ? "found" : "not found");
        throw;
    }
}

void CommRoutingTable::_subscrRequestLocked(_RouteFrame& f, _RequestKind kind, uint32_t cliId, const PString* names,
                                            bool local, CommMsgBody& state, bool& found)
{
    const bool light = kind == _requestLight;
    auto refuse = [&](uint16_t errCode, const char* errMsg) {
        CommMsgBody body;
        body.composeUINT32(cliId).composeUINT32(0).composeUINT16(errCode).composeString(errMsg);
        _CommMsg refusal(requestKinds[kind].fatalType, refusalPriority, body);
        _postToPhysConn(f.phys, f.mux, f.muxChannelId, refusal);
    };
    _SubscrState* s = light ? static_cast<_SubscrState*>(
                                  findByName(_SubscrLightSetByName, names[0].c_str(), names[1].c_str(), names[2].c_str()))
                            : findByName(_SubscrSetByName, names[0].c_str(), names[1].c_str(), names[2].c_str());
    found = s != nullptr;
    if (kind == _requestEx && !acceptnewsubscription) {
        refuse(16, "Protocol not supported");
        return;
    }
    if (!s) {
        int mux = 0;
        uint32_t muxChannelId = 0;
        uint16_t errCode = 0;
        PString errMsg;
        _PhysConn* phys = local ? _findLocalObject(names[1].c_str(), mux, muxChannelId, errCode, errMsg)
                                : _findRoute(names[0].c_str(), names[1].c_str(), names[2].c_str(), nullptr, errCode,
                                             errMsg);
        if (!phys) {
            refuse(errCode, errMsg.c_str());
            return;
        }
        if (light)
            s = _createSubscrLight(names[0].c_str(), names[1].c_str(), names[2].c_str(), phys, mux, muxChannelId);
        else
            s = _createSubscr(names[0].c_str(), names[1].c_str(), names[2].c_str(), phys, mux, muxChannelId);
        found = true;
    }

    if (light) {
        auto* subscr = static_cast<_SubscrLight*>(s);
        _SubscrLightLeaf* leaf = _createSubscrLightLeaf(subscr, f.phys, f.mux, f.muxChannelId, cliId);
        _postSubscrAccepted(leaf);
        if (subscr->counting && leaf->physCli->isLocal != 0) {
            CommMsgBody body;
            body.composeUINT32(leaf->cliId).composeUINT32(leaf->cliThisId).composeBYTE(1);
            _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_REQUEST, subscr->priority, body);
            _postToLeaf(leaf, msg);
        }
        if (subscr->state == 3)
            _sendLightResponse(leaf);
        return;
    }
    auto* subscr = static_cast<_Subscr*>(s);
    _SubscrLeaf* leaf =
        _createSubscrLeaf(subscr, f.phys, f.mux, f.muxChannelId, cliId, state, kind == _requestEx ? 1 : 0);
    _postSubscrAccepted(leaf);
    if (subscr->counting && leaf->physCli->isLocal != 0) {
        CommMsgBody body;
        body.composeUINT32(leaf->cliId).composeUINT32(leaf->cliThisId).composeBYTE(1);
        _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST, subscr->priority, body);
        _postToLeaf(leaf, msg);
    }
    if (subscr->state == 3) {
        _processDelayedRequest(leaf);
    }
    else if (subscr->frozen) {
        subscr->frozen = false;
        _resubscribe(subscr);
    }
}

// Answers from the copy

void CommRoutingTable::_processDelayedRequest(_SubscrLeaf* leaf)
{
    _Subscr* subscr = leaf->subscr;
    CommMsgParser request(leaf->request);
    CommMsgBody body;
    body.composeUINT32(leaf->cliId).composeUINT32(leaf->cliThisId);
    uint8_t type;
    if (leaf->frozen == 2) {
        PASSERT(!leaf->sync);
        leaf->frozen = 0;
        subscr->processSyncRequest(body, request);
        type = _COMM_MSGTYPE_SUBSCRIPTION_RESYNC;
    }
    else {
        body.composeBYTE(subscr->priority);
        if (leaf->version == 1) {
            subscr->processSyncRequestExPhase1(body, request);
            type = _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE1;
        }
        else {
            subscr->processSyncRequest(body, request);
            type = _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE;
        }
    }
    _countSubscrTraffic(subscr, _trafficSubscr, body._size());
    _CommMsg msg(type, subscr->priority, body);
    _postToLeaf(leaf, msg);
    if (leaf->frozen == 0)
        leaf->sync = true;
}

void CommRoutingTable::_copyBroken(_Subscr* subscr)
{
    subscr->clear();
    subscr->state = -2;
}

void CommRoutingTable::_applySyncResponse(_Subscr* subscr, CommMsgParser& parser)
{
    try {
        subscr->processSyncResponse(parser);
    } catch (...) {
        PLog("CommRoutingTable: exception in CommSubscription::processSyncResponse() - subscription cleared, "
             "exception rethrown");
        _copyBroken(subscr);
        throw;
    }
}

bool CommRoutingTable::_takeResponse(_Subscr* subscr, uint8_t type, uint32_t thisId, uint32_t peerId,
                                     uint8_t priority, bool& risen)
{
    if (subscr->state == 2) {
        subscr->srvId = peerId;
        subscr->state = 1;
    }
    else if (!_srvPeerMatches(subscr, type, thisId, peerId, false)) {
        return false;
    }
    if (subscr->state != 1) {
        PLog("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE msg for subscrId=%08X in state=%d - "
             "ignored",
             thisId, subscr->state);
        return false;
    }
    risen = false;
    if (priority < _CommMsg::numPriorities) {
        risen = priority > subscr->priority;
        subscr->priority = priority;
    }
    else {
        PLog("CommRoutingTable: invalid priority=%d in _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE for subscrId=%08X - ignored",
             priority, thisId);
    }
    return true;
}

void CommRoutingTable::_leafAnswerFailed(const _SubscrLeafCommon* leaf)
{
    PLog("Exception while processing subscription delayed request for leaf.cliThisId=%08X - leaf deleted, physical "
         "connection will be closed: '%s'",
         leaf->cliThisId, _currentErrorText().c_str());
    _ManagerCall call(*this);
    leaf->physCli->manager->forceDisconnect(*leaf->physCli);
}

void CommRoutingTable::_fanOutResponse(_Subscr* subscr, const CommMsgBody& resync, size_t countedSize, bool risen)
{
    // Answering a leaf may delete it: the walk goes over a snapshot.
    const std::vector<_SubscrLeaf*> snapshot(subscr->leaves.begin(), subscr->leaves.end());
    uint32_t synced = 0;
    for (const _SubscrLeaf* leaf : snapshot)
        synced += leaf->sync ? 1 : 0;
    if (synced > 0)
        _countSubscrTraffic(subscr, _trafficSubscr, countedSize * synced, synced);
    for (_SubscrLeaf* leaf : snapshot) {
        if (leaf->sync) {
            PASSERT(leaf->frozen == 0);
            _postSharedToLeaf(leaf, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC, subscr->priority, resync, false);
            continue;
        }
        try {
            if (risen && leaf->physCli->isLocal == 0)
                _postSubscrAccepted(leaf);
            _processDelayedRequest(leaf);
        } catch (...) {
            _leafAnswerFailed(leaf);
            _delSubscrLeaf(leaf);
            _checkActiveLeaves(subscr);
        }
    }
}

// Messages of the publisher

void CommRoutingTable::_onSubscrAccepted(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const Ids ids = parseIds(parser);
    f.lock();
    _Subscr* subscr = _getSrvSubscr(ids.thisId, f.phys, f.mux, f.msg.type);
    if (!subscr)
        return;
    if (subscr->state != 2) {
        PLog("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED msg for subscrId=%08X in "
             "state=%d - ignored",
             ids.thisId, subscr->state);
        return;
    }
    subscr->srvId = ids.peerId;
    subscr->state = 1;
}

void CommRoutingTable::_onSubscrResponse(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const Ids ids = parseIds(parser);
    uint8_t priority;
    parser.parseBYTE(priority);
    f.lock();
    _Subscr* subscr = _getSrvSubscr(ids.thisId, f.phys, f.mux, f.msg.type);
    bool risen = false;
    if (!subscr || !_takeResponse(subscr, f.msg.type, ids.thisId, ids.peerId, priority, risen))
        return;
    _applySyncResponse(subscr, parser);
    subscr->state = 3;
    _countSubscrTraffic(subscr, _trafficFromSrv, f.msg.body._size());
    // Without the priority byte the body is a resync whose first 8 bytes the ids replace.
    f.msg.body._cutPrefix(1);
    f.msg.body.makeShared();
    _fanOutResponse(subscr, f.msg.body, f.msg.body._size(), risen);
}

void CommRoutingTable::_onSubscrOnlineUpdate(_RouteFrame& f)
{
    uint32_t stamps[stageFanOut] = {};
    stamps[0] = getSystemTicksMs();
    CommMsgParser parser(f.msg.body);
    const Ids ids = parseIds(parser);
    f.lock();
    const bool timed = performanceCounting;
    if (timed)
        stamps[1] = f.tl;
    _Subscr* subscr = _getSrvSubscrChecked(ids.thisId, f.phys, f.mux, f.msg.type, ids.peerId);
    if (!subscr)
        return;
    if (timed)
        stamps[stageAfterLookup] = getSystemTicksMs();
    _countSubscrTraffic(subscr, _trafficSrvUpdate, f.msg.body._size());
    if (subscr->state != 3) {
        PLog("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE msg for subscrId=%08X in "
             "state=%d - ignored",
             ids.thisId, subscr->state);
        return;
    }
    try {
        subscr->processOnlineUpdate(parser);
    } catch (...) {
        PLog("CommRoutingTable: exception in CommSubscription::processOnlineUpdate() (%s/%s/%s) - subscription "
             "cleared, exception rethrown",
             subscr->server.c_str(), subscr->serverObject.c_str(), subscr->serverChannel.c_str());
        _copyBroken(subscr);
        throw;
    }
    if (timed)
        stamps[stageAfterApply] = getSystemTicksMs();
    uint32_t stageTicks[onlineUpdateStages] = {};
    _postToSubscrLeafs(subscr, f.msg.type, f.msg.body, timed ? stageTicks : nullptr);
    if (!timed)
        return;
    const uint32_t now = getSystemTicksMs();
    for (int i = 0; i < stageFanOut; ++i) {
        if (stamps[i] != 0)
            onlineUpdateStageTicks[i] += now - stamps[i];
    }
    for (int i = stageFanOut; i < onlineUpdateStages; ++i)
        onlineUpdateStageTicks[i] += stageTicks[i];
}

void CommRoutingTable::_onSubscrTransitDisconnect(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const Ids ids = parseIds(parser);
    f.lock();
    _Subscr* subscr = _getSrvSubscr(ids.thisId, f.phys, f.mux, f.msg.type);
    if (!subscr || !_srvPeerMatches(subscr, f.msg.type, ids.thisId, ids.peerId, true))
        return;
    _postToSubscrLeafs(subscr, f.msg.type, f.msg.body);
    if (subscr->state == 3)
        subscr->state = 4;
}

void CommRoutingTable::_onSubscrResync(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    const Ids ids = parseIds(parser);
    f.lock();
    _Subscr* subscr = _getSrvSubscrChecked(ids.thisId, f.phys, f.mux, f.msg.type, ids.peerId);
    if (!subscr)
        return;
    if (subscr->state != 4) {
        PLog("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_RESYNC msg for subscrId=%08X in state=%d - "
             "ignored",
             ids.thisId, subscr->state);
        return;
    }
    _applySyncResponse(subscr, parser);
    subscr->state = 3;
    // The resync fits the trees of the synchronised leaves only; a leaf that came or resumed while
    // the publisher was away is answered from the copy, which is current again.
    _postToSubscrLeafs(subscr, f.msg.type, f.msg.body, nullptr, true);
    const std::vector<_SubscrLeaf*> waiting(subscr->leaves.begin(), subscr->leaves.end());
    for (_SubscrLeaf* leaf : waiting) {
        if (!leaf->sync && leaf->frozen != 1)
            _processDelayedRequest(leaf);
    }
}
