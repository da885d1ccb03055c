#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtable_routeframe.h"

// Freezing

void CommRoutingTable::_onSubscrFreeze(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.lock();
    _SubscrLeaf* leaf = _findLeafForMsg(f, thisId, peerId, "_COMM_MSGTYPE_SUBSCRIPTION_FREEZE");
    if (!leaf)
        return;
    if (leaf->frozen == 1) {
        PLog("Incorrect state %d of subscr for _COMM_MSGTYPE_SUBSCRIPTION_FREEZE , thisId = %08X, cliId=%08X and "
             "physConn='%s'",
             leaf->frozen, thisId, peerId, f.phys->address.c_str());
        return;
    }
    _freezeLeaf(leaf);
}

void CommRoutingTable::_freezeLeaf(_SubscrLeaf* leaf)
{
    _Subscr* subscr = leaf->subscr;
    leaf->frozen = 1;
    leaf->sync = false;
    ++subscr->frozenCounter;
    if (static_cast<int32_t>(subscr->leaves.size()) == subscr->frozenCounter && !subscr->frozen)
        _scheduleUnsubscribe(subscr);
}

void CommRoutingTable::_onSubscrDefrost(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.msg.body._cutPrefix(parser._shift());
    f.lock();
    _SubscrLeaf* leaf = _findLeafForMsg(f, thisId, peerId, nullptr);
    if (!leaf)
        return;
    if (leaf->frozen != 1) {
        PLog("Incorrect state %d of subscr for _COMM_MSGTYPE_SUBSCRIPTION_DEFROST , thisId = %08X, cliId=%08X and "
             "physConn='%s'",
             leaf->frozen, thisId, peerId, f.phys->address.c_str());
        return;
    }
    _defrostLeaf(leaf, f.msg.body);
}

void CommRoutingTable::_defrostLeaf(_SubscrLeaf* leaf, CommMsgBody& state)
{
    _Subscr* subscr = leaf->subscr;
    PASSERT(subscr->frozenCounter >= 1);
    --subscr->frozenCounter;
    if (subscr->frozen) {
        // Unsubscribed as a whole: subscribe again with the copy's state, answer on the response.
        subscr->frozen = false;
        leaf->frozen = 2;
        leaf->request.moveFrom(state);
        _resubscribe(subscr);
        return;
    }
    PASSERT(!leaf->sync);
    if (subscr->state != 3) {
        leaf->frozen = 2;
        leaf->request.moveFrom(state);
        return;
    }
    leaf->frozen = 0;
    CommMsgBody body;
    body.composeUINT32(leaf->cliId).composeUINT32(leaf->cliThisId);
    CommMsgParser parser(state);
    subscr->processSyncRequest(body, parser);
    _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_RESYNC, subscr->priority, body);
    _postToLeaf(leaf, msg);
    leaf->sync = true;
}

// Counting

void CommRoutingTable::_leafsOf(_SubscrState* s, bool light, std::vector<_SubscrLeafCommon*>& out)
{
    out.clear();
    if (light) {
        const auto& leaves = static_cast<_SubscrLight*>(s)->leaves;
        out.assign(leaves.begin(), leaves.end());
    }
    else {
        const auto& leaves = static_cast<_Subscr*>(s)->leaves;
        out.assign(leaves.begin(), leaves.end());
    }
}

void CommRoutingTable::_onSubscrCountRequest(_RouteFrame& f)
{
    _countRequest(f, false);
}

void CommRoutingTable::_onSubscrLightCountRequest(_RouteFrame& f)
{
    _countRequest(f, true);
}

void CommRoutingTable::_onSubscrCountUpdate(_RouteFrame& f)
{
    _countUpdate(f, false);
}

void CommRoutingTable::_onSubscrLightCountUpdate(_RouteFrame& f)
{
    _countUpdate(f, true);
}

void CommRoutingTable::_countRequest(_RouteFrame& f, bool light)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    uint8_t start;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseBYTE(start);
    f.lock();
    _SubscrState* s = light ? static_cast<_SubscrState*>(
                                  _getSrvSubscrLightChecked(thisId, f.phys, f.mux, f.msg.type, peerId))
                            : _getSrvSubscrChecked(thisId, f.phys, f.mux, f.msg.type, peerId);
    if (!s)
        return;
    if (start == 1)
        _startCounting(s, light, f.msg.body);
    else
        _stopCounting(s, light, f.msg.body);
}

void CommRoutingTable::_countUpdate(_RouteFrame& f, bool light)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    int32_t count;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseINT32(count);
    f.lock();
    if (thisId == 0) {
        PLog(light ? "Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE with cliId=%08X and "
                     "physConn='%s'"
                   : "Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE with cliId=%08X and "
                     "physConn='%s'",
             peerId, f.phys->address.c_str());
        return;
    }
    _SubscrLeafCommon* leaf = light ? static_cast<_SubscrLeafCommon*>(
                                          _getSubscrLightLeafChecked(thisId, f.phys, f.mux, f.msg.type, peerId))
                                    : _getSubscrLeafChecked(thisId, f.phys, f.mux, f.msg.type, peerId);
    if (leaf)
        leaf->count = count;
}

void CommRoutingTable::_startCounting(_SubscrState* s, bool light, CommMsgBody& body)
{
    if (s->counting)
        return;
    s->counting = true;
    _postCountRequestToLeafs(s, light, body);
    _postCountingTimer(s, light);
}

void CommRoutingTable::_stopCounting(_SubscrState* s, bool light, CommMsgBody& body)
{
    if (!s->counting)
        return;
    s->counting = false;
    _postCountRequestToLeafs(s, light, body);
}

// Only local subscribers count their own end subscribers; a remote leaf counts 1.
void CommRoutingTable::_postCountRequestToLeafs(_SubscrState* s, bool light, CommMsgBody& body)
{
    body.makeShared();
    std::vector<_SubscrLeafCommon*> leaves;
    _leafsOf(s, light, leaves);
    const uint8_t type =
        light ? _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_REQUEST : _COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST;
    for (const _SubscrLeafCommon* leaf : leaves) {
        if (leaf->physCli->isLocal != 0)
            _postSharedToLeaf(leaf, type, s->priority, body, true);
    }
}

void CommRoutingTable::_postCountingTimer(const _SubscrState* s, bool light)
{
    CommMsgBody body;
    body.composeUINT32(s->srvThisId).composeUINT32(s->srvId).composeUINT32(s->_subscrUniqueId);
    _postTimer(light ? _TIMER_SUBSCR_LIGHT_COUNTING : _TIMER_SUBSCR_COUNTING, body, counttimer);
}

void CommRoutingTable::_sendCountUpdate(_SubscrState* s, bool light)
{
    std::vector<_SubscrLeafCommon*> leaves;
    _leafsOf(s, light, leaves);
    uint32_t total = 0; // counts come from peers: the sum wraps instead of overflowing
    for (const _SubscrLeafCommon* leaf : leaves)
        total += static_cast<uint32_t>(leaf->count);
    CommMsgBody body;
    body.composeUINT32(s->srvId).composeUINT32(s->srvThisId).composeUINT32(total);
    _CommMsg msg(light ? _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE : _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE,
                 s->priority, body);
    _postToSrvSubscr(s, msg, true);
}

void CommRoutingTable::_timerSubscrCounting(_CommMsg& msg)
{
    _timerCounting(msg, false);
}

void CommRoutingTable::_timerSubscrLightCounting(_CommMsg& msg)
{
    _timerCounting(msg, true);
}

void CommRoutingTable::_timerCounting(_CommMsg& msg, bool light)
{
    uint32_t srvThisId, srvId, uniqueId;
    CommMsgParser(msg.body).parseUINT32(srvThisId).parseUINT32(srvId).parseUINT32(uniqueId);
    _SubscrState* s = light ? static_cast<_SubscrState*>(srvSubscrsLight.find(srvThisId))
                            : srvSubscrs.find(srvThisId);
    if (!s)
        return;
    PASSERT(s->srvThisId == srvThisId);
    if (srvId != s->srvId || uniqueId != s->_subscrUniqueId) {
        PLog(light ? "CommRoutingTable: _TIMER_SUBSCR_LIGHT_COUNTING invalid for srvSubscrId=%08X: srvId=%08X, "
                     "subscr->srvId=%08X uniqueId = %08X, subscr->_subscrUniqueId=%08X"
                   : "CommRoutingTable: _TIMER_SUBSCR_COUNTING invalid for srvSubscrId=%08X: srvId=%08X, "
                     "subscr->srvId=%08X uniqueId = %08X, subscr->_subscrUniqueId=%08X",
             srvThisId, srvId, s->srvId, uniqueId, s->_subscrUniqueId);
        return;
    }
    if (!s->counting)
        return;
    _sendCountUpdate(s, light);
    _postCountingTimer(s, light);
}
