#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtable_routeframe.h"

// The subscriber's second phase is answered from the copy alone.
void CommRoutingTable::_onSubscrRequestExPhase2(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.msg.body._cutPrefix(parser._shift());
    f.lock();
    _SubscrLeaf* leaf = _findLeafForMsg(f, thisId, peerId, nullptr);
    if (!leaf)
        return;
    _Subscr* subscr = leaf->subscr;
    CommMsgBody body;
    body.composeUINT32(leaf->cliId).composeUINT32(leaf->cliThisId).composeBYTE(subscr->priority);
    leaf->request.moveFrom(f.msg.body);
    _countSubscrTraffic(subscr, _trafficFromCli, leaf->request._size());
    CommMsgParser request(leaf->request);
    subscr->processSyncRequestExPhase2(body, request);
    _countSubscrTraffic(subscr, _trafficSubscr, body._size());
    _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE2, subscr->priority, body);
    _postToLeaf(leaf, msg);
}

// 0x39 and 0x3B: the publisher's answers to the routing table's extended request.
void CommRoutingTable::_onSubscrResponseEx(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    uint8_t priority;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseBYTE(priority);
    f.lock();
    _Subscr* subscr = _getSrvSubscr(thisId, f.phys, f.mux, f.msg.type);
    if (!subscr)
        return;
    _countSubscrTraffic(subscr, _trafficFromSrv, f.msg.body._size());
    // After a fall-back to the plain request a late extended answer may still arrive.
    if (subscr->version != 1) {
        PLog("CommRoutingTable: extended subscription response msg type=%02X for subscrId=%08X requested in the "
             "plain form - ignored",
             f.msg.type, thisId);
        return;
    }
    bool risen = false;
    if (!_takeResponse(subscr, f.msg.type, thisId, peerId, priority, risen))
        return;
    bool anySync = false;
    for (const _SubscrLeaf* leaf : subscr->leaves)
        anySync = anySync || leaf->sync;
    // The synchronised leaves hold the copy's present tree: their resync is the change from it.
    CommMsgBody held;
    if (anySync)
        subscr->composeSyncRequest(held);
    bool complete;
    try {
        complete = subscr->processSyncResponseEx(parser);
    } catch (...) {
        PLog("CommRoutingTable: exception in CommSubscription::processSyncResponseEx() - subscription cleared, "
             "exception rethrown, %s",
             _currentErrorText().c_str());
        _copyBroken(subscr);
        throw;
    }
    if (f.msg.type == _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE1 && !complete) {
        CommMsgBody body;
        body.composeUINT32(subscr->srvId).composeUINT32(subscr->srvThisId);
        subscr->composeSyncRequest(body);
        _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE2, subscr->priority, body);
        _postToSrvSubscr(subscr, msg);
        return;
    }
    CommMsgBody resync;
    if (anySync) {
        resync.composeUINT32(thisId).composeUINT32(peerId);
        CommMsgParser heldParser(held);
        subscr->processSyncRequest(resync, heldParser);
        resync.makeShared();
    }
    subscr->state = 3;
    _fanOutResponse(subscr, resync, f.msg.body._size(), risen);
}

void CommRoutingTable::_fallBackToPlainRequest(_Subscr* subscr)
{
    CommMsgBody body;
    body.composeUINT32(subscr->srvThisId)
        .composeString(subscr->server.c_str())
        .composeString(subscr->serverObject.c_str())
        .composeString(subscr->serverChannel.c_str());
    subscr->composeSyncRequest(body);
    subscr->version = 0;
    _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST, subscr->priority, body);
    _postToSrvSubscr(subscr, msg);
    subscr->state = 2;
    subscr->srvId = 0;
}
