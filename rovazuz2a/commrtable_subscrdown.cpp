#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtable_routeframe.h"

namespace
{
constexpr uint32_t lateUnsubscribeTicks = 1001; // a re-armed timer closer than this is due now
constexpr uint16_t errInboundLost = 9;
constexpr uint16_t errProtocolNotSupported = 16;
const char* const inboundLostText = "Inbound connection disconnected - no way to restore connection";
} // namespace

// Leaves and subscriptions going away

void CommRoutingTable::_delSubscrLeaf(_SubscrLeaf* leaf)
{
    _Subscr* subscr = leaf->subscr;
    PASSERT(subscr->leaves.erase(leaf) == 1);
    if (leaf->frozen == 1) {
        --subscr->frozenCounter;
        PASSERT(subscr->frozenCounter >= 0);
    }
    PASSERT(leaf->physCli->srvSubscrs.erase(leaf) == 1);
    subscrLeaves.remove(leaf->cliThisId);
    delete leaf;
}

void CommRoutingTable::_checkActiveLeaves(_Subscr* subscr)
{
    const bool allFrozen = static_cast<int32_t>(subscr->leaves.size()) == subscr->frozenCounter && !subscr->frozen;
    if (subscr->leaves.empty() || allFrozen)
        _scheduleUnsubscribe(subscr);
}

void CommRoutingTable::_delSubscr(_Subscr* subscr)
{
    PASSERT(_SubscrSetByName.erase(subscr) == 1);
    const std::vector<_SubscrLeaf*> snapshot(subscr->leaves.begin(), subscr->leaves.end());
    for (_SubscrLeaf* leaf : snapshot)
        _delSubscrLeaf(leaf);
    if (subscr->physSrv)
        PASSERT(subscr->physSrv->cliSubscrs.erase(subscr) == 1);
    if (subscr->srvThisId != 0)
        srvSubscrs.remove(subscr->srvThisId);
    delete subscr;
}

void CommRoutingTable::_detachSubscr(_Subscr* subscr)
{
    if (subscr->physSrv) {
        PASSERT(subscr->physSrv->cliSubscrs.erase(subscr) == 1);
        subscr->physSrv = nullptr;
    }
    if (subscr->srvThisId != 0) {
        srvSubscrs.remove(subscr->srvThisId);
        subscr->srvThisId = 0;
    }
    subscr->state = 0;
    subscr->frozen = true;
}

void CommRoutingTable::_onSubscrUnsubscribe(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    f.lock();
    _SubscrLeaf* leaf = _findLeafForMsg(f, thisId, peerId, "_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE");
    if (!leaf)
        return;
    _Subscr* subscr = leaf->subscr;
    _delSubscrLeaf(leaf);
    _checkActiveLeaves(subscr);
}

// The delayed unsubscribe

void CommRoutingTable::_postDelSubscrTimer(_Subscr* subscr, int delay)
{
    CommMsgBody body;
    body.composeString(subscr->server.c_str())
        .composeString(subscr->serverObject.c_str())
        .composeString(subscr->serverChannel.c_str())
        .composeUINT32(subscr->unsubscribeTime);
    _postTimer(_TIMER_DELSUBSCR, body, delay);
    subscr->timerPost = true;
}

void CommRoutingTable::_scheduleUnsubscribe(_Subscr* subscr)
{
    subscr->unsubscribeTime = getSystemTicksMs();
    if (!subscr->timerPost)
        _postDelSubscrTimer(subscr, subcrexpire);
}

void CommRoutingTable::_timerDelSubscr(_CommMsg& msg)
{
    const char* names[3];
    uint32_t time;
    CommMsgParser(msg.body).parseString(names[0]).parseString(names[1]).parseString(names[2]).parseUINT32(time);
    const _SubscrKey key{PString(names[0]), PString(names[1]), PString(names[2])};
    auto it = _SubscrSetByName.find(&key);
    if (it == _SubscrSetByName.end())
        return;
    _Subscr* subscr = *it;
    subscr->timerPost = false;
    if (subscr->srvId == 0 && subscr->physSrv && subscr->physSrv->state == _StatePhysConnOk) {
        subscr->unsubscribeTime = getSystemTicksMs();
        _postDelSubscrTimer(subscr, subcrexpire);
        PLog("CommRoutingTable: unsubscribing from subscription '%s'/'%s'/'%s' - zero srvId, timer rescheduled",
             names[0], names[1], names[2]);
        return;
    }
    const uint32_t d = subscr->unsubscribeTime - time;
    const bool withLeaves = !subscr->leaves.empty();
    if (withLeaves && !(static_cast<int32_t>(subscr->leaves.size()) == subscr->frozenCounter && !subscr->frozen))
        return;
    if (d >= lateUnsubscribeTicks) {
        _postDelSubscrTimer(subscr, static_cast<int>(d));
        return;
    }
    _postShortMsg(subscr->physSrv, subscr->muxSrv, subscr->muxSrvChannelId, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE,
                  subscr->priority, subscr->srvId, subscr->srvThisId);
    if (withLeaves)
        _detachSubscr(subscr); // every leaf frozen: the copy and the leaves stay for their return
    else
        _delSubscr(subscr);
}

// The publisher's fatal error

void CommRoutingTable::_onSubscrFatalError(_RouteFrame& f)
{
    CommMsgParser parser(f.msg.body);
    uint32_t thisId, peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    uint16_t errCode = 0;
    if (!parser.parseEnded())
        parser.parseUINT16(errCode);
    f.lock();
    _Subscr* subscr = _getSrvSubscr(thisId, f.phys, f.mux, f.msg.type);
    if (!subscr)
        return;
    if (!_srvPeerMatches(subscr, f.msg.type, thisId, peerId, true))
        return;
    // Only the extended request can be refused as unknown; a plain one refused so ends here.
    if (errCode == errProtocolNotSupported && subscr->version == 1) {
        _fallBackToPlainRequest(subscr);
        return;
    }
    _postToAllLeafs(subscr, f.msg.type, f.msg.body);
    _delSubscr(subscr);
}

// Resubscription

void CommRoutingTable::_resubscribe(_Subscr* subscr)
{
    _resubscribeState(subscr, false);
}

void CommRoutingTable::_resubscribeLight(_SubscrLight* subscr)
{
    _resubscribeState(subscr, true);
}

void CommRoutingTable::_resubscribeState(_SubscrState* s, bool light)
{
    int mux = 0;
    uint32_t muxChannelId = 0;
    uint16_t errCode = 0;
    PString errMsg;
    // An aliased request keeps an empty server name: its publisher is a local object.
    _PhysConn* phys =
        s->server.isEmpty()
            ? _findLocalObject(s->serverObject.c_str(), mux, muxChannelId, errCode, errMsg)
            : _findPhysConn(s->server.c_str(), s->serverObject.c_str(), s->serverChannel.c_str(), nullptr, true, mux,
                            muxChannelId, errCode, errMsg);
    if (phys) {
        _attachSubscr(s, light, phys, mux, muxChannelId);
        return;
    }
    std::vector<_SubscrLeafCommon*> leaves;
    _leafsOf(s, light, leaves);
    const uint8_t type = light ? _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR : _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR;
    for (const _SubscrLeafCommon* leaf : leaves)
        _postLeafFatalError(leaf, type, s->priority, errCode, errMsg.c_str());
    if (light)
        _delSubscrLight(static_cast<_SubscrLight*>(s));
    else
        _delSubscr(static_cast<_Subscr*>(s));
}

void CommRoutingTable::_postResubscrTimer(uint8_t type, const std::vector<_SubscrState*>& list)
{
    if (list.empty())
        return;
    CommMsgBody body;
    for (const _SubscrState* s : list) {
        body.composeString(s->server.c_str())
            .composeString(s->serverObject.c_str())
            .composeString(s->serverChannel.c_str())
            .composeUINT32(s->_subscrUniqueId);
    }
    body.composeString("").composeString("").composeString("").composeUINT32(0);
    _postTimer(type, body, reconntimeout);
}

void CommRoutingTable::_timerResubscr(_CommMsg& msg)
{
    _timerResubscrList(msg, false);
}

void CommRoutingTable::_timerResubscrLight(_CommMsg& msg)
{
    _timerResubscrList(msg, true);
}

void CommRoutingTable::_timerResubscrList(_CommMsg& msg, bool light)
{
    CommMsgParser parser(msg.body);
    for (;;) {
        const char* names[3];
        uint32_t uniqueId;
        parser.parseString(names[0]).parseString(names[1]).parseString(names[2]).parseUINT32(uniqueId);
        if (!*names[0] && !*names[1] && !*names[2])
            break;
        const _SubscrKey key{PString(names[0]), PString(names[1]), PString(names[2])};
        _SubscrState* s = nullptr;
        if (light) {
            auto it = _SubscrLightSetByName.find(&key);
            s = it == _SubscrLightSetByName.end() ? nullptr : *it;
        }
        else {
            auto it = _SubscrSetByName.find(&key);
            s = it == _SubscrSetByName.end() ? nullptr : *it;
        }
        if (!s)
            continue;
        if (s->_subscrUniqueId != uniqueId) {
            PLog(light ? "CommRoutingTable: subscription name conflict: resubscribe request for light subscription "
                         "('%s'/'%s'/'%s') - ignored"
                       : "CommRoutingTable: subscription name conflict: resubscribe request for subscription "
                         "('%s'/'%s'/'%s') - ignored",
                 names[0], names[1], names[2]);
            continue;
        }
        if (light)
            _resubscribeLight(static_cast<_SubscrLight*>(s));
        else if (!static_cast<_Subscr*>(s)->frozen)
            _resubscribe(static_cast<_Subscr*>(s));
    }
}

// Link events

void CommRoutingTable::_closePhysConnSubscrs(_PhysConn* phys, int mux)
{
    auto onMux = [mux](int32_t m) { return mux == -1 || m == mux; };

    std::vector<_Subscr*> subscrs;
    for (_Subscr* subscr : phys->cliSubscrs) {
        PASSERT(subscr->physSrv == phys);
        if (onMux(subscr->muxSrv))
            subscrs.push_back(subscr);
    }
    std::vector<_SubscrState*> resubscribe;
    for (_Subscr* subscr : subscrs) {
        if (phys->inbound) {
            for (const _SubscrLeaf* leaf : subscr->leaves)
                _postLeafFatalError(leaf, _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, subscr->priority, errInboundLost,
                                    inboundLostText);
            _delSubscr(subscr);
            continue;
        }
        for (const _SubscrLeaf* leaf : subscr->leaves) {
            if (leaf->frozen != 1)
                _postLeafShort(leaf, _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, subscr->priority);
        }
        subscr->state = 0;
        if (subscr->srvThisId != 0) {
            srvSubscrs.remove(subscr->srvThisId);
            subscr->srvThisId = 0;
        }
        phys->cliSubscrs.erase(subscr);
        subscr->physSrv = nullptr;
        if (!subscr->frozen)
            resubscribe.push_back(subscr);
    }
    _postResubscrTimer(_TIMER_RESUBSCR, resubscribe);

    std::vector<_SubscrLeaf*> leaves;
    for (_SubscrLeaf* leaf : phys->srvSubscrs) {
        PASSERT(leaf->physCli == phys);
        if (onMux(leaf->muxCli))
            leaves.push_back(leaf);
    }
    for (_SubscrLeaf* leaf : leaves) {
        _Subscr* subscr = leaf->subscr;
        _delSubscrLeaf(leaf);
        _checkActiveLeaves(subscr);
    }

    std::vector<_SubscrLight*> lights;
    for (_SubscrLight* subscr : phys->cliSubscrsLight) {
        PASSERT(subscr->physSrv == phys);
        if (onMux(subscr->muxSrv))
            lights.push_back(subscr);
    }
    resubscribe.clear();
    for (_SubscrLight* subscr : lights) {
        if (phys->inbound) {
            for (const _SubscrLightLeaf* leaf : subscr->leaves)
                _postLeafFatalError(leaf, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR, subscr->priority,
                                    errInboundLost, inboundLostText);
            _delSubscrLight(subscr);
            continue;
        }
        for (const _SubscrLightLeaf* leaf : subscr->leaves)
            _postLeafShort(leaf, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT, subscr->priority);
        subscr->state = 0;
        if (subscr->srvThisId != 0) {
            srvSubscrsLight.remove(subscr->srvThisId);
            subscr->srvThisId = 0;
        }
        phys->cliSubscrsLight.erase(subscr);
        subscr->physSrv = nullptr;
        resubscribe.push_back(subscr);
    }
    _postResubscrTimer(_TIMER_RESUBSCR_LIGHT, resubscribe);

    std::vector<_SubscrLightLeaf*> lightLeaves;
    for (_SubscrLightLeaf* leaf : phys->srvSubscrsLight) {
        PASSERT(leaf->physCli == phys);
        if (onMux(leaf->muxCli))
            lightLeaves.push_back(leaf);
    }
    for (_SubscrLightLeaf* leaf : lightLeaves) {
        _SubscrLight* subscr = leaf->subscr;
        _delSubscrLightLeaf(leaf);
        if (subscr->leaves.empty())
            _unsubscribeLight(subscr);
    }
}

void CommRoutingTable::_failPhysConnSubscrs(_PhysConn* phys)
{
    std::vector<_SubscrState*> resubscribe;
    const std::vector<_Subscr*> subscrs(phys->cliSubscrs.begin(), phys->cliSubscrs.end());
    for (_Subscr* subscr : subscrs) {
        PASSERT(subscr->physSrv == phys && subscr->state == 0 && subscr->srvThisId == 0);
        phys->cliSubscrs.erase(subscr);
        subscr->physSrv = nullptr;
        if (!subscr->frozen)
            resubscribe.push_back(subscr);
    }
    _postResubscrTimer(_TIMER_RESUBSCR, resubscribe);
    resubscribe.clear();
    const std::vector<_SubscrLight*> lights(phys->cliSubscrsLight.begin(), phys->cliSubscrsLight.end());
    for (_SubscrLight* subscr : lights) {
        PASSERT(subscr->physSrv == phys && subscr->state == 0 && subscr->srvThisId == 0);
        phys->cliSubscrsLight.erase(subscr);
        subscr->physSrv = nullptr;
        resubscribe.push_back(subscr);
    }
    _postResubscrTimer(_TIMER_RESUBSCR_LIGHT, resubscribe);
}
