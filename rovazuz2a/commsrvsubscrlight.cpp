#include "rovazuz2a/commsrvsubscrlight.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsubscrids.h"

namespace
{
constexpr uint8_t refusalPriority = 6;
constexpr size_t idsSize = 8;
} // namespace

CommServerPublisherLight::~CommServerPublisherLight()
{
    if (pool == nullptr)
        return;
    try {
        pool->unpublish(name.c_str());
    } catch (const PError& e) {
        PLog("CommServerPublisherLight::~CommServerPublisherLight(): %s", e.message());
    }
}

CommServerPublisherLightPool::CommServerPublisherLightPool(_CommInterface& inter_)
    : inter(&inter_), subscriptions(commIdSeed())
{
}

CommServerPublisherLightPool::~CommServerPublisherLightPool()
{
    _removeAll();
    for (auto& [name, publisher] : publishers) {
        publisher->pool = nullptr;
        publisher->name.assign("");
    }
}

void CommServerPublisherLightPool::publish(const char* name, CommServerPublisherLight& publisher)
{
    PASSERT(publisher.pool == nullptr);
    PASSERT(publishers.find(name) == publishers.end());
    publisher.pool = this;
    publisher.name.assign(name);
    publishers.emplace(name, &publisher);
}

void CommServerPublisherLightPool::unpublish(const char* name)
{
    auto it = publishers.find(name);
    if (it == publishers.end()) {
        // The light pool logs this one under the name of the tree pool.
        PLog("CommServerPublisherPool::unpublish: subscription '%s' not found", name);
        return;
    }
    CommServerPublisherLight& publisher = *it->second;
    PASSERT(publisher.pool == this);
    publisher.pool = nullptr;
    publisher.name.assign("");
    while (!publisher.subscriptions.empty()) {
        _Subscr* subscr = *publisher.subscriptions.begin();
        _postFatalError(subscr->peerId, subscr->thisId, commSubscrWithdrawnCode, "Subscription no longer exists",
                        publisher.priority);
        _removeSubscr(subscr);
    }
    publishers.erase(it);
}

void CommServerPublisherLightPool::postUpdate(CommServerPublisherLight& publisher, CommMsgBody& body)
{
    const bool single = publisher.subscriptions.size() == 1;
    for (_Subscr* subscr : publisher.subscriptions) {
        CommMsgBody update;
        if (single)
            update.moveFrom(body);
        else
            update.copyFrom(body);
        uint8_t* prefix = update._createPrefix(idsSize);
        CommMsgBody ids;
        ids.composeUINT32(subscr->peerId).composeUINT32(subscr->thisId);
        std::copy(ids._readPtr(), ids._readPtr() + idsSize, prefix);
        _post(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE, publisher.priority, update);
    }
}

void CommServerPublisherLightPool::_sendCountRequests(CommServerPublisherLight& publisher, uint8_t on)
{
    for (_Subscr* subscr : publisher.subscriptions) {
        CommMsgBody body;
        body.composeUINT32(subscr->peerId).composeUINT32(subscr->thisId).composeBYTE(on);
        _post(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_REQUEST, publisher.priority, body);
    }
}

void CommServerPublisherLightPool::requestSubscriberCounts(CommServerPublisherLight& publisher)
{
    if (publisher.countsRequested)
        return;
    publisher.countsRequested = true;
    _sendCountRequests(publisher, 1);
}

void CommServerPublisherLightPool::stopSubscriberCounts(CommServerPublisherLight& publisher)
{
    if (!publisher.countsRequested)
        return;
    publisher.countsRequested = false;
    _sendCountRequests(publisher, 0);
}

void CommServerPublisherLightPool::_post(uint8_t type, uint8_t priority, CommMsgBody& body)
{
    _CommMsg msg(type, priority, body);
    inter->_post(msg);
}

void CommServerPublisherLightPool::_postFatalError(uint32_t peerId, uint32_t thisId, uint16_t errCode,
                                                   const char* errMsg, uint8_t priority)
{
    CommMsgBody body;
    body.composeUINT32(peerId).composeUINT32(thisId).composeUINT16(errCode).composeString(errMsg);
    _post(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR, priority, body);
}

bool CommServerPublisherLightPool::_processMessage(_CommMsg& msg)
{
    PASSERT(inter != nullptr);
    if (!connected && msg.type != _COMM_MSGTYPE_PHYSICAL_CONNECT) {
        PLog("CommServerPublisherLightPool: msgType = %02X when !connected - ignored", msg.type);
        return false;
    }
    CommMsgParser parser(msg.body);
    switch (msg.type) {
    case _COMM_MSGTYPE_PHYSICAL_CONNECT:
        connected = true;
        return false;
    case _COMM_MSGTYPE_PHYSICAL_DISCONNECT:
        _removeAll();
        connected = false;
        return false;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST:
        _onRequest(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE:
        _onUnsubscribe(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE:
        _onCountUpdate(parser);
        return true;
    default:
        return false;
    }
}

void CommServerPublisherLightPool::_onRequest(CommMsgParser& parser)
{
    uint32_t peerId;
    const char* server;
    const char* serverObject;
    const char* channel;
    parser.parseUINT32(peerId).parseString(server).parseString(serverObject).parseString(channel);
    auto it = publishers.find(channel);
    if (it == publishers.end()) {
        PLog("CommServerPublisherLightPool: Subscription ('%s'/'%s'/'%s') denied (unknown channel)", server,
             serverObject, channel);
        _postFatalError(peerId, 0, commSubscrUnknownChannelCode, "Unknown publisher channel", refusalPriority);
        return;
    }
    CommServerPublisherLight& publisher = *it->second;
    auto owned = std::make_unique<_Subscr>(_Subscr{&publisher, 0, peerId});
    owned->thisId = subscriptions.add(owned.get());
    _Subscr* subscr = owned.release();
    publisher.subscriptions.insert(subscr);
    CommMsgBody accepted;
    accepted.composeUINT32(peerId).composeUINT32(subscr->thisId);
    _post(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED, publisher.priority, accepted);
    CommMsgBody response;
    response.composeUINT32(peerId).composeUINT32(subscr->thisId).composeBYTE(publisher.priority);
    _post(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE, publisher.priority, response);
    if (publisher.countsRequested)
        _sendCountRequests(publisher, 1);
    PLog("CommServerPublisherLightPool: Subscription ('%s'/'%s'/'%s') accepted (thisId=%08X) and granted", server,
         serverObject, channel, subscr->thisId);
}

CommServerPublisherLightPool::_Subscr* CommServerPublisherLightPool::_findChecked(uint8_t type, uint32_t thisId,
                                                                                  uint32_t peerId) const
{
    _Subscr* subscr = subscriptions.find(thisId);
    if (subscr == nullptr) {
        PLog("CommServerPublisherLightPool: msg type=%02X for unknown subscrId=%08X - ignored", type, thisId);
        return nullptr;
    }
    if (subscr->peerId != peerId) {
        PLog("CommServerPublisherLightPool: msg type=%02X for subscrId=%08X with msg.peerId=%08X != "
             "subscr.peerId=%08X - ignored",
             type, thisId, peerId, subscr->peerId);
        return nullptr;
    }
    return subscr;
}

void CommServerPublisherLightPool::_onUnsubscribe(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    PLog("CommServerPublisherLightPool: _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE: thisId=%08X peerId=%08X", thisId,
         peerId);
    if (thisId != 0) {
        if (_Subscr* subscr = _findChecked(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, thisId, peerId))
            _removeSubscr(subscr);
        return;
    }
    _Subscr* found = nullptr;
    subscriptions.forEach([&](uint32_t, _Subscr* s) {
        if (found == nullptr && s->peerId == peerId)
            found = s;
    });
    if (found == nullptr) {
        PLog("CommServerPublisherLightPool: Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE "
             "with cliId=%08X",
             peerId);
        return;
    }
    _removeSubscr(found);
}

void CommServerPublisherLightPool::_onCountUpdate(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint32_t count;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(count);
    if (thisId == 0) {
        PLog("CommServerPublisherLightPool: Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE "
             "with cliId=%08X",
             peerId);
        return;
    }
    _Subscr* subscr = _findChecked(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE, thisId, peerId);
    if (subscr == nullptr)
        return;
    PASSERT(subscr->publisher->subscriptions.count(subscr) == 1);
    subscr->publisher->subscriberCount = static_cast<int32_t>(count);
}

void CommServerPublisherLightPool::_removeSubscr(_Subscr* subscr)
{
    std::unique_ptr<_Subscr> owned(subscr);
    CommServerPublisherLight& publisher = *subscr->publisher;
    auto it = publisher.subscriptions.find(subscr);
    PASSERT(it != publisher.subscriptions.end() && *it == subscr);
    publisher.subscriptions.erase(it);
    if (publisher.countsRequested)
        publisher.subscriberCount = 0;
    subscriptions.remove(subscr->thisId);
}

void CommServerPublisherLightPool::_removeAll()
{
    std::vector<_Subscr*> all;
    subscriptions.forEach([&](uint32_t, _Subscr* s) { all.push_back(s); });
    for (_Subscr* s : all)
        _removeSubscr(s);
}
