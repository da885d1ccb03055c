#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtable_routeframe.h"
#include "rovazuz2a/commthreadmanager.h"

// Light subscriptions keep no tree: leaves are told the priority and get the updates as they come.

CommRoutingTable::_SubscrLight* CommRoutingTable::_createSubscrLight(const char* server, const char* serverObject,
                                                                     const char* serverChannel, _PhysConn* phys,
                                                                     int mux, uint32_t muxChannelId)
{
    auto subscr = std::make_unique<_SubscrLight>();
    _initSubscrState(subscr.get(), server, serverObject, serverChannel);
    _SubscrLightSetByName.insert(subscr.get());
    _SubscrLight* created = subscr.release();
    _attachSubscr(created, true, phys, mux, muxChannelId);
    return created;
}

CommRoutingTable::_SubscrLightLeaf* CommRoutingTable::_createSubscrLightLeaf(_SubscrLight* subscr, _PhysConn* phys,
                                                                             int mux, uint32_t muxChannelId,
                                                                             uint32_t cliId)
{
    auto leaf = std::make_unique<_SubscrLightLeaf>();
    _initLeaf(leaf.get(), phys, mux, muxChannelId, cliId);
    leaf->subscr = subscr;
    _countSubscrTraffic(subscr, _trafficFromCli, 0);
    leaf->cliThisId = subscrLightLeaves.add(leaf.get());
    subscr->leaves.insert(leaf.get());
    phys->srvSubscrsLight.insert(leaf.get());
    return leaf.release();
}

void CommRoutingTable::_postSubscrLightRequest(_SubscrLight* subscr)
{
    PASSERT(subscr->srvThisId == 0);
    subscr->srvThisId = srvSubscrsLight.add(subscr);
    CommMsgBody body;
    body.composeUINT32(subscr->srvThisId)
        .composeString(subscr->server.c_str())
        .composeString(subscr->serverObject.c_str())
        .composeString(subscr->serverChannel.c_str());
    _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, subscr->priority, body);
    _postToSrvSubscr(subscr, msg);
    subscr->state = 2;
    subscr->srvId = 0;
}

void CommRoutingTable::_sendLightResponse(_SubscrLightLeaf* leaf)
{
    _SubscrLight* subscr = leaf->subscr;
    CommMsgBody body;
    body.composeUINT32(leaf->cliId).composeUINT32(leaf->cliThisId).composeBYTE(subscr->priority);
    _countSubscrTraffic(subscr, _trafficSubscr, body._size());
    _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE, subscr->priority, body);
    _postToLeaf(leaf, msg);
}

void CommRoutingTable::_postToSubscrLightLeafs(_SubscrLight* subscr, uint8_t type, CommMsgBody& body)
{
    const size_t leafSize = subscr->leaves.size();
    _countSubscrTraffic(subscr, _trafficUpdate, body._size() * leafSize, static_cast<uint32_t>(leafSize));
    body.makeShared();
    for (const _SubscrLightLeaf* leaf : subscr->leaves)
        _postSharedToLeaf(leaf, type, subscr->priority, body, true);
}

void CommRoutingTable::_delSubscrLightLeaf(_SubscrLightLeaf* leaf)
{
    PASSERT(leaf->subscr->leaves.erase(leaf) == 1);
    PASSERT(leaf->physCli->srvSubscrsLight.erase(leaf) == 1);
    subscrLightLeaves.remove(leaf->cliThisId);
    delete leaf;
}

void CommRoutingTable::_delSubscrLight(_SubscrLight* subscr)
{
    PASSERT(_SubscrLightSetByName.erase(subscr) == 1);
    const std::vector<_SubscrLightLeaf*> snapshot(subscr->leaves.begin(), subscr->leaves.end());
    for (_SubscrLightLeaf* leaf : snapshot)
        _delSubscrLightLeaf(leaf);
    if (subscr->physSrv)
        PASSERT(subscr->physSrv->cliSubscrsLight.erase(subscr) == 1);
    if (subscr->srvThisId != 0)
        srvSubscrsLight.remove(subscr->srvThisId);
    delete subscr;
}

void CommRoutingTable::_unsubscribeLight(_SubscrLight* subscr)
{
    _postShortMsg(subscr->physSrv, subscr->muxSrv, subscr->muxSrvChannelId,
                  _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, subscr->priority, subscr->srvId, subscr->srvThisId);
    _delSubscrLight(subscr);
}

// Messages of the publisher

void CommRoutingTable::_onSubscrLightAccepted(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.lock();
    _SubscrLight* subscr = _getSrvSubscrLight(thisId, f.phys, f.mux, f.msg.type);
    if (!subscr)
        return;
    if (subscr->state != 2) {
        PLog("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED msg for subscrId=%08X in "
             "state=%d - ignored",
             thisId, subscr->state);
        return;
    }
    subscr->srvId = peerId;
    subscr->state = 1;
}

void CommRoutingTable::_onSubscrLightResponse(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    uint8_t priority;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseBYTE(priority);
    f.lock();
    _SubscrLight* subscr = _getSrvSubscrLight(thisId, f.phys, f.mux, f.msg.type);
    if (!subscr)
        return;
    if (subscr->state == 2) {
        subscr->srvId = peerId;
        subscr->state = 1;
    }
    else if (!_srvPeerMatches(subscr, f.msg.type, thisId, peerId, false)) {
        return;
    }
    if (subscr->state != 1 && subscr->state != 4) {
        PLog("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE msg for subscrId=%08X in "
             "state=%d - ignored",
             thisId, subscr->state);
        return;
    }
    bool risen = false;
    if (priority < _CommMsg::numPriorities) {
        risen = priority > subscr->priority;
        subscr->priority = priority;
    }
    else {
        PLog("CommRoutingTable: invalid priority=%d in _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE for subscrId=%08X - "
             "ignored",
             priority, thisId);
    }
    subscr->state = 3;
    _countSubscrTraffic(subscr, _trafficFromSrv, f.msg.body._size());
    const std::vector<_SubscrLightLeaf*> snapshot(subscr->leaves.begin(), subscr->leaves.end());
    for (_SubscrLightLeaf* leaf : snapshot) {
        try {
            if (risen && leaf->physCli->isLocal == 0)
                _postSubscrAccepted(leaf);
            _sendLightResponse(leaf);
        } catch (...) {
            _leafAnswerFailed(leaf);
            _delSubscrLightLeaf(leaf);
            if (subscr->leaves.empty()) {
                _unsubscribeLight(subscr);
                return;
            }
        }
    }
}

void CommRoutingTable::_onSubscrLightOnlineUpdate(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.lock();
    _SubscrLight* subscr = _getSrvSubscrLightChecked(thisId, f.phys, f.mux, f.msg.type, peerId);
    if (!subscr)
        return;
    _countSubscrTraffic(subscr, _trafficSrvUpdate, f.msg.body._size());
    if (subscr->state != 3) {
        PLog("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE msg for subscrId=%08X in "
             "state=%d - ignored",
             thisId, subscr->state);
        return;
    }
    _postToSubscrLightLeafs(subscr, f.msg.type, f.msg.body);
}

void CommRoutingTable::_onSubscrLightUnsubscribe(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.lock();
    _SubscrLightLeaf* leaf = _findLightLeafForMsg(f, thisId, peerId, "_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE");
    if (!leaf)
        return;
    _SubscrLight* subscr = leaf->subscr;
    _delSubscrLightLeaf(leaf);
    if (subscr->leaves.empty())
        _unsubscribeLight(subscr);
}

CommRoutingTable::_SubscrLight* CommRoutingTable::_lightForPublisherMsg(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.lock();
    _SubscrLight* subscr = _getSrvSubscrLight(thisId, f.phys, f.mux, f.msg.type);
    return subscr && _srvPeerMatches(subscr, f.msg.type, thisId, peerId, true) ? subscr : nullptr;
}

void CommRoutingTable::_onSubscrLightFatalError(_RouteFrame& f)
{
    _SubscrLight* subscr = _lightForPublisherMsg(f);
    if (!subscr)
        return;
    _postToAllLeafs(subscr, f.msg.type, f.msg.body);
    _delSubscrLight(subscr);
}

void CommRoutingTable::_onSubscrLightTransitDisconnect(_RouteFrame& f)
{
    _SubscrLight* subscr = _lightForPublisherMsg(f);
    if (!subscr)
        return;
    _postToSubscrLightLeafs(subscr, f.msg.type, f.msg.body);
    if (subscr->state == 3)
        subscr->state = 4;
}
