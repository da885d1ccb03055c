#include "rovazuz2a/commclisubscr.h"

#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commcallbackguard.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsubscrids.h"

namespace
{
constexpr uint8_t maxPriority = 15;
constexpr const char* subscriberName = "CommClientSubscriber";

using Subscr = CommClientSubscriber;

bool isKnownState(int state)
{
    return state >= Subscr::_StateSubscrClosed && state <= Subscr::_StateSubscrFrozenDropped;
}

// The states in which the routing table holds the subscription under peerId.
bool tableKnowsIt(int state)
{
    return state >= Subscr::_StateSubscrAccepted && state <= Subscr::_StateSubscrFrozen;
}

bool isFrozen(int state)
{
    return state == Subscr::_StateSubscrFrozen || state == Subscr::_StateSubscrFrozenDropped;
}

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
} // namespace

// The subscriber

CommClientSubscriber::CommClientSubscriber() : CommSubscription(true) {}

CommClientSubscriber::~CommClientSubscriber()
{
    if (pool == nullptr)
        return;
    PLog("CommClientSubscriber::~CommClientSubscriber(): destroying non-unsubscribed subscription");
    try {
        pool->unsubscribe(*this);
    } catch (const PError& e) {
        PLog("CommClientSubscriber::~CommClientSubscriber(): %s", e.message());
    }
}

void CommClientSubscriber::beginTrans() {}
void CommClientSubscriber::commitTrans() {}
void CommClientSubscriber::synchronized() {}
void CommClientSubscriber::desynchronized() {}

bool CommClientSubscriber::closed(uint16_t errCode, const char*)
{
    return commSubscrStaysClosed(errCode);
}

void CommClientSubscriber::_safeBeginTrans()
{
    commCallbackGuarded(subscriberName, "beginTrans", [this] { beginTrans(); });
}

void CommClientSubscriber::_safeCommitTrans()
{
    commCallbackGuarded(subscriberName, "commitTrans", [this] { commitTrans(); });
}

void CommClientSubscriber::_safeSynchronized()
{
    commCallbackGuarded(subscriberName, "synchronized", [this] { synchronized(); });
}

void CommClientSubscriber::_safeDesynchronized()
{
    commCallbackGuarded(subscriberName, "desynchronized", [this] { desynchronized(); });
}

bool CommClientSubscriber::_safeClosed(uint16_t errCode, const char* errMsg)
{
    bool stayClosed = true;
    commCallbackGuarded(subscriberName, "closed", [&] { stayClosed = closed(errCode, errMsg); });
    return stayClosed;
}

void CommClientSubscriber::_emptyTree()
{
    clearDelItems();
    _clearNode(root);
    root.children.clear();
}

// The pool: registration and the application's operations

CommClientSubscriberPool::CommClientSubscriberPool(_CommInterface& inter_)
    : inter(&inter_), subscriptions(commIdSeed())
{
}

CommClientSubscriberPool::~CommClientSubscriberPool()
{
    // The subscribers outlive their pool: leave none pointing at it.
    subscriptions.forEach([](uint32_t, CommClientSubscriber* s) { s->pool = nullptr; });
}

template <class F>
void CommClientSubscriberPool::_forEach(F f) const
{
    // Collected first: handling one may give it a new id and so move it in the map.
    std::vector<CommClientSubscriber*> all;
    all.reserve(subscriptions.size());
    subscriptions.forEach([&](uint32_t, CommClientSubscriber* s) { all.push_back(s); });
    for (CommClientSubscriber* s : all)
        f(*s);
}

void CommClientSubscriberPool::_register(CommClientSubscriber& s, const char* server, const char* serverObject,
                                         const char* serverChannel)
{
    PASSERT(s.pool == nullptr);
    s.pool = this;
    s.server.assign(server);
    s.serverObject.assign(serverObject);
    s.serverChannel.assign(serverChannel);
    s.priority = CommClientSubscriber::defaultPriority;
    s.peerId = 0;
    s.thisId = subscriptions.add(&s);
}

void CommClientSubscriberPool::subscribe(CommClientSubscriber& s, const char* server, const char* serverObject,
                                         const char* serverChannel)
{
    _register(s, server, serverObject, serverChannel);
    if (connected)
        _sendRequest(s);
    else
        s.state = CommClientSubscriber::_StateSubscrIdle;
}

uint32_t CommClientSubscriberPool::subscribeFrozen(CommClientSubscriber& s, const char* server,
                                                   const char* serverObject, const char* serverChannel)
{
    _register(s, server, serverObject, serverChannel);
    s.state = CommClientSubscriber::_StateSubscrFrozenDropped;
    return s.thisId;
}

void CommClientSubscriberPool::unsubscribe(CommClientSubscriber& s)
{
    PASSERT(s.pool == this);
    PASSERT(isKnownState(s.state));
    if (tableKnowsIt(s.state))
        _postIds(s, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE);
    subscriptions.remove(s.thisId);
    s._emptyTree();
    s.server.assign("");
    s.serverObject.assign("");
    s.serverChannel.assign("");
    s.pool = nullptr;
}

void CommClientSubscriberPool::freeze(CommClientSubscriber& s)
{
    PASSERT(s.pool == this);
    switch (s.state) {
    case CommClientSubscriber::_StateSubscrClosed:
    case CommClientSubscriber::_StateSubscrIdle:
        s.state = CommClientSubscriber::_StateSubscrFrozenDropped;
        break;
    case CommClientSubscriber::_StateSubscrRequestSent:
        _postIds(s, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE);
        s.state = CommClientSubscriber::_StateSubscrFrozenDropped;
        break;
    case CommClientSubscriber::_StateSubscrAccepted:
    case CommClientSubscriber::_StateSubscrSync:
    case CommClientSubscriber::_StateSubscrDesync:
        _postIds(s, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE);
        s.state = CommClientSubscriber::_StateSubscrFrozen;
        break;
    case CommClientSubscriber::_StateSubscrFrozen:
    case CommClientSubscriber::_StateSubscrFrozenDropped:
        break;
    default:
        PASSERT(false);
    }
}

void CommClientSubscriberPool::defrost(CommClientSubscriber& s)
{
    PASSERT(s.pool == this);
    PASSERT(isKnownState(s.state));
    if (s.state == CommClientSubscriber::_StateSubscrFrozen) {
        CommMsgBody request;
        s.composeSyncRequest(request);
        _postIds(s, _COMM_MSGTYPE_SUBSCRIPTION_DEFROST, &request);
        s.state = CommClientSubscriber::_StateSubscrDesync;
    } else if (s.state == CommClientSubscriber::_StateSubscrFrozenDropped) {
        if (connected)
            _startOver(s);
        else
            s.state = CommClientSubscriber::_StateSubscrIdle;
    }
}

// Outgoing messages

void CommClientSubscriberPool::_post(CommClientSubscriber& s, uint8_t type, CommMsgBody& body)
{
    _CommMsg msg(type, s.priority, body);
    inter->_post(msg);
}

void CommClientSubscriberPool::_postIds(CommClientSubscriber& s, uint8_t type, CommMsgBody* more)
{
    CommMsgBody body;
    body.composeUINT32(s.peerId).composeUINT32(s.thisId);
    if (more)
        body.appendContent(*more);
    _post(s, type, body);
}

void CommClientSubscriberPool::_sendRequest(CommClientSubscriber& s)
{
    CommMsgBody body;
    body.composeUINT32(s.thisId)
        .composeString(s.server.c_str())
        .composeString(s.serverObject.c_str())
        .composeString(s.serverChannel.c_str());
    s.composeSyncRequest(body);
    _post(s, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, body);
    s.state = CommClientSubscriber::_StateSubscrRequestSent;
    s.peerId = 0;
}

void CommClientSubscriberPool::_startOver(CommClientSubscriber& s)
{
    subscriptions.remove(s.thisId);
    s.thisId = subscriptions.add(&s);
    _sendRequest(s);
}

// The message entry

bool CommClientSubscriberPool::processMessage(_CommMsg& msg)
{
    PASSERT(inter != nullptr);
    CommMsgParser parser(msg.body);
    if (msg.type == _COMM_MSGTYPE_CLISUBSCRPOOL_TIMER) {
        _onTimer(parser);
        return true;
    }
    if (!connected && msg.type != _COMM_MSGTYPE_PHYSICAL_CONNECT) {
        PLog("CommClientSubscriberPool: msgType = %02X when !connected - ignored", msg.type);
        return false;
    }
    switch (msg.type) {
    case _COMM_MSGTYPE_PHYSICAL_CONNECT:
        _onPhysicalConnect();
        return false;
    case _COMM_MSGTYPE_PHYSICAL_DISCONNECT:
        _onPhysicalDisconnect();
        return false;
    case _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED:
        _onAccepted(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE:
        _onResponse(msg, parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE:
        _onOnlineUpdate(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR:
        _onFatalError(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT:
        _onTransitDisconnect(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_RESYNC:
        _onResync(msg, parser);
        return true;
    default:
        return false;
    }
}

CommClientSubscriber* CommClientSubscriberPool::_find(uint8_t type, uint32_t thisId) const
{
    CommClientSubscriber* s = subscriptions.find(thisId);
    if (s == nullptr)
        PLog("CommClientSubscriberPool: msg type=%02X for unknown subscrId=%08X - ignored", type, thisId);
    return s;
}

bool CommClientSubscriberPool::_peerMatches(const CommClientSubscriber& s, uint8_t type, uint32_t msgPeerId) const
{
    if (msgPeerId == 0 || msgPeerId == s.peerId)
        return true;
    PLog("CommClientSubscriberPool: msg type=%02X for subcrId=%08X with msg.peerId=%08X != subscr.peerId=%08X - "
         "ignored",
         type, s.thisId, msgPeerId, s.peerId);
    return false;
}

void CommClientSubscriberPool::_unexpected(const char* msgName, const CommClientSubscriber& s) const
{
    PLog("CommClientSubscriberPool: unexpected %s msg for subscrId=%08X in state=%d - ignored", msgName, s.thisId,
         s.state);
}

void CommClientSubscriberPool::_takePriority(CommClientSubscriber& s, uint8_t priority)
{
    if (priority <= maxPriority) {
        s.priority = priority;
        return;
    }
    PLog("CommClientSubscriberPool: invalid priority=%d in _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE for subscrId=%08X - "
         "ignored",
         priority, s.thisId);
}

bool CommClientSubscriberPool::_apply(CommClientSubscriber& s, uint8_t type, CommMsgParser& parser)
{
    s._safeBeginTrans();
    try {
        if (type == _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE)
            s.processOnlineUpdate(parser);
        else
            s.processSyncResponse(parser);
    } catch (const PError& e) {
        // The copy is half changed and every later update would miss it: start from nothing.
        PLog("CommClientSubscriberPool: msg type=%02X for subscrId=%08X does not fit the copy: %s - subscribing "
             "again",
             type, s.thisId, e.message());
        s._safeDesynchronized();
        s.clear();
        if (tableKnowsIt(s.state) && s.peerId != 0)
            _postIds(s, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE);
        _startOver(s);
        return false;
    }
    s._safeCommitTrans();
    return true;
}

void CommClientSubscriberPool::_onTimer(CommMsgParser& parser)
{
    uint32_t thisId;
    parser.parseUINT32(thisId);
    CommClientSubscriber* s = subscriptions.find(thisId);
    if (s == nullptr) {
        PLog("CommClientSubscriberPool: timer msg for unknown subscrId=%08X - ignored", thisId);
        return;
    }
    if (s->state == CommClientSubscriber::_StateSubscrFrozenDropped)
        return;
    if (connected)
        _startOver(*s);
    else
        s->state = CommClientSubscriber::_StateSubscrIdle;
}

void CommClientSubscriberPool::_onPhysicalConnect()
{
    PLog("CommClientSubscriberPool: _COMM_MSGTYPE_PHYSICAL_CONNECT");
    if (connected) {
        PLog("CommClientSubscriberPool: _COMM_MSGTYPE_PHYSICAL_CONNECT in connected state - ignored");
        return;
    }
    _forEach([this](CommClientSubscriber& s) {
        PASSERT(s.state == CommClientSubscriber::_StateSubscrIdle ||
                s.state == CommClientSubscriber::_StateSubscrFrozenDropped);
        if (s.state == CommClientSubscriber::_StateSubscrIdle)
            _startOver(s);
    });
    connected = true;
}

void CommClientSubscriberPool::_onPhysicalDisconnect()
{
    PLog("CommClientSubscriberPool: _COMM_MSGTYPE_PHYSICAL_DISCONNECT");
    _forEach([](CommClientSubscriber& s) {
        if (isFrozen(s.state)) {
            s.state = CommClientSubscriber::_StateSubscrFrozenDropped;
            return;
        }
        s._safeDesynchronized();
        s.state = CommClientSubscriber::_StateSubscrIdle;
    });
    connected = false;
}

void CommClientSubscriberPool::_onAccepted(CommMsgParser& parser)
{
    const Ids ids = parseIds(parser);
    PLog("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED: thisId=%08X peerId=%08X", ids.thisId,
         ids.peerId);
    CommClientSubscriber* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, ids.thisId);
    if (s == nullptr)
        return;
    if (s->state == CommClientSubscriber::_StateSubscrRequestSent) {
        s->peerId = ids.peerId;
        s->state = CommClientSubscriber::_StateSubscrAccepted;
    } else if (s->state == CommClientSubscriber::_StateSubscrFrozenDropped) {
        s->peerId = ids.peerId;
        s->state = CommClientSubscriber::_StateSubscrFrozen;
    } else {
        _unexpected("_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED", *s);
    }
}

void CommClientSubscriberPool::_onResponse(_CommMsg& msg, CommMsgParser& parser)
{
    const Ids ids = parseIds(parser);
    uint8_t priority;
    parser.parseBYTE(priority);
    PLog("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE: thisId=%08X peerId=%08X priority=%d size=%d",
         ids.thisId, ids.peerId, priority, static_cast<int>(msg.body._size()));
    CommClientSubscriber* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, ids.thisId);
    if (s == nullptr)
        return;
    if (s->state == CommClientSubscriber::_StateSubscrFrozen) {
        _takePriority(*s, priority);
        return;
    }
    if (s->state == CommClientSubscriber::_StateSubscrRequestSent) {
        s->peerId = ids.peerId;
        s->state = CommClientSubscriber::_StateSubscrAccepted;
    }
    if (s->state != CommClientSubscriber::_StateSubscrAccepted) {
        _unexpected("_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE", *s);
        return;
    }
    _takePriority(*s, priority);
    if (!_apply(*s, msg.type, parser))
        return;
    s->_safeSynchronized();
    s->state = CommClientSubscriber::_StateSubscrSync;
}

void CommClientSubscriberPool::_onOnlineUpdate(CommMsgParser& parser)
{
    const Ids ids = parseIds(parser);
    CommClientSubscriber* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, ids.thisId);
    if (s == nullptr)
        return;
    if (s->state != CommClientSubscriber::_StateSubscrSync) {
        _unexpected("_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE", *s);
        return;
    }
    _apply(*s, _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, parser);
}

void CommClientSubscriberPool::_onFatalError(CommMsgParser& parser)
{
    const Ids ids = parseIds(parser);
    uint16_t errCode;
    const char* errMsg;
    parser.parseUINT16(errCode).parseString(errMsg);
    PLog("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR: thisId=%08X peerId=%08X errCode=%02X "
         "errMsg='%s'",
         ids.thisId, ids.peerId, errCode, errMsg);
    CommClientSubscriber* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, ids.thisId);
    if (s == nullptr || !_peerMatches(*s, _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, ids.peerId))
        return;
    if (s->state == CommClientSubscriber::_StateSubscrSync)
        s->_safeDesynchronized();
    if (isFrozen(s->state)) {
        s->state = CommClientSubscriber::_StateSubscrFrozenDropped;
        return;
    }
    s->state = CommClientSubscriber::_StateSubscrClosed;
    if (s->_safeClosed(errCode, errMsg))
        return;
    CommMsgBody body;
    body.composeUINT32(s->thisId);
    _CommMsg timer(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER, 0, body);
    inter->_postTimer(timer, retryDelay);
}

void CommClientSubscriberPool::_onTransitDisconnect(CommMsgParser& parser)
{
    const Ids ids = parseIds(parser);
    PLog("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT: thisId=%08X peerId=%08X", ids.thisId,
         ids.peerId);
    CommClientSubscriber* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, ids.thisId);
    if (s == nullptr || !_peerMatches(*s, _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, ids.peerId))
        return;
    if (s->state != CommClientSubscriber::_StateSubscrSync)
        return;
    s->_safeDesynchronized();
    s->state = CommClientSubscriber::_StateSubscrDesync;
}

void CommClientSubscriberPool::_onResync(_CommMsg& msg, CommMsgParser& parser)
{
    const Ids ids = parseIds(parser);
    PLog("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_RESYNC: thisId=%08X peerId=%08X size=%d", ids.thisId,
         ids.peerId, static_cast<int>(msg.body._size()));
    CommClientSubscriber* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_RESYNC, ids.thisId);
    if (s == nullptr)
        return;
    if (s->state != CommClientSubscriber::_StateSubscrDesync) {
        _unexpected("_COMM_MSGTYPE_SUBSCRIPTION_RESYNC", *s);
        return;
    }
    if (!_apply(*s, msg.type, parser))
        return;
    s->_safeSynchronized();
    s->state = CommClientSubscriber::_StateSubscrSync;
}

void CommClientSubscriberPool::parseMessageOnTheFly(CommSubscription::OnTheFlyCallback& callback, const _CommMsg& msg,
                                                    uint32_t subscrId)
{
    if (msg.type != _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE)
        return;
    CommMsgParser parser(msg.body);
    const Ids ids = parseIds(parser);
    if (subscrId != 0 && subscrId != ids.thisId)
        return;
    CommSubscription::parseMessageOnTheFly(callback, parser);
}
