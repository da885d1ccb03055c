#include "rovazuz2a/commsrvsubscr.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsubscrids.h"

namespace
{
constexpr int maxWirePathLength = 65534;
constexpr int maxChildren = 65534;
constexpr uint8_t refusalPriority = 6;
constexpr uint16_t unsupportedCode = 16;

bool sameBytes(const CommMsgBody& a, const CommMsgBody& b)
{
    return a._size() == b._size() && memcmp(a._readPtr(), b._readPtr(), a._size()) == 0;
}
} // namespace

// The publisher: tree changes

CommServerPublisher::CommServerPublisher()
    : CommSubscription(true),
      processId(static_cast<uint32_t>(getpid())),
      startTime(static_cast<uint32_t>(PClock::wallTime().sec)),
      startTicks(static_cast<uint32_t>(PClock::monotonicUsec() / 1000))
{
    setInstanceId(processId, startTime, startTicks, reserved);
}

CommServerPublisher::~CommServerPublisher()
{
    if (pool == nullptr)
        return;
    try {
        pool->unpublish(name.c_str());
    } catch (const PError& e) {
        PLog("CommServerPublisher::~CommServerPublisher(): %s", e.message());
    }
}

CommSubscription::_Node& CommServerPublisher::_lookup(const int* path, int length)
{
    PASSERT(length >= 0 && length <= maxWirePathLength);
    _Node* node = &root;
    for (int k = 0; k < length; ++k) {
        PASSERT(node->isLeaf == _kindNode);
        PASSERT(path[k] >= 0 && static_cast<size_t>(path[k]) < node->children.size());
        node = node->children[path[k]].get();
    }
    return *node;
}

CommSubscription::_Node& CommServerPublisher::_change(const int* path, int length)
{
    const uint32_t rev = static_cast<uint32_t>(nextRevision);
    PASSERT(rev != 0);
    nextRevision = static_cast<int32_t>(rev + 1);
    _Node* node = &root;
    node->revision = rev;
    for (int k = 0; k < length; ++k) {
        node = node->children[path[k]].get();
        node->revision = rev;
    }
    return *node;
}

void CommServerPublisher::_writeCommand(UpdateMsg* update, uint8_t code, const int* path, int length)
{
    if (update == nullptr || !update->active)
        return;
    update->body.composeBYTE(code).composeUINT16(static_cast<uint16_t>(length));
    for (int k = 0; k < length; ++k)
        update->body.composeUINT16(static_cast<uint16_t>(path[k]));
    update->empty = false;
}

int CommServerPublisher::_append(const int* path, int length, CommMsgBody* leaf, UpdateMsg* update)
{
    // The new element sits one level below path.
    PASSERT(length < maxElementDepth);
    _Node& parent = _lookup(path, length);
    PASSERT(parent.isLeaf == _kindNode);
    PASSERT(parent.children.size() < static_cast<size_t>(maxChildren));
    _change(path, length);
    auto child = std::make_unique<_Node>();
    child->id = root.revision;
    child->revision = root.revision;
    child->isLeaf = leaf ? _kindLeaf : _kindNode;
    _writeCommand(update, leaf ? 'a' : 'A', path, length);
    if (leaf) {
        child->body.moveFrom(*leaf);
        if (update && update->active)
            update->body.composeMsgBody(child->body);
    }
    parent.children.push_back(std::move(child));
    return static_cast<int>(parent.children.size()) - 1;
}

int CommServerPublisher::appendNode(const int* path, int length, UpdateMsg* update)
{
    return _append(path, length, nullptr, update);
}

int CommServerPublisher::appendLeaf(const int* path, int length, CommMsgBody& leaf, UpdateMsg* update)
{
    return _append(path, length, &leaf, update);
}

void CommServerPublisher::updateLeaf(const int* path, int length, CommMsgBody& leaf, UpdateMsg* update)
{
    PASSERT(length <= maxElementDepth);
    _Node& target = _lookup(path, length);
    PASSERT(target.isLeaf == _kindLeaf);
    if (sameBytes(target.body, leaf))
        return;
    _change(path, length);
    target.body.moveFrom(leaf);
    _writeCommand(update, 'u', path, length);
    if (update && update->active)
        update->body.composeMsgBody(target.body);
}

void CommServerPublisher::_remove(const int* path, int length, bool leaf, UpdateMsg* update)
{
    PASSERT(length >= 1 && length <= maxElementDepth);
    _Node& parent = _lookup(path, length - 1);
    PASSERT(parent.isLeaf == _kindNode);
    const int index = path[length - 1];
    PASSERT(index >= 0 && static_cast<size_t>(index) < parent.children.size());
    PASSERT((parent.children[index]->isLeaf == _kindLeaf) == leaf);
    _change(path, length - 1);
    _clearNode(*parent.children[index]);
    parent.children.erase(parent.children.begin() + index);
    _writeCommand(update, leaf ? 'd' : 'D', path, length - 1);
    if (update && update->active)
        update->body.composeUINT16(static_cast<uint16_t>(index));
}

void CommServerPublisher::removeLeaf(const int* path, int length, UpdateMsg* update)
{
    _remove(path, length, true, update);
}

void CommServerPublisher::removeNode(const int* path, int length, UpdateMsg* update)
{
    _remove(path, length, false, update);
}

// The publisher: update messages and counts

void CommServerPublisher::addUpdateAttachment(uint32_t id, const CommMsgBody& body, UpdateMsg* update)
{
    if (update == nullptr)
        return;
    update->body.composeBYTE('!').composeUINT32(id).composeMsgBody(body);
}

void CommServerPublisher::startUpdateMsg(UpdateMsg& update)
{
    update.active = !subscriptions.empty();
    if (!update.active)
        return;
    update.empty = true;
    update.body.clear();
    update.body.composeUINT32(0).composeUINT32(0).composeUINT32(root.revision);
}

void CommServerPublisher::finishUpdateMsg(UpdateMsg& update)
{
    if (update.active)
        update.body.composeBYTE('0').composeUINT32(root.revision);
}

void CommServerPublisher::postUpdate(UpdateMsg& update)
{
    if (!update.active || update.empty || subscriptions.empty())
        return;
    PASSERT(pool != nullptr);
    const bool single = subscriptions.size() == 1;
    for (_Subscr* subscr : subscriptions) {
        CommMsgBody body;
        if (single)
            body.moveFrom(update.body);
        else
            body.copyFrom(update.body);
        body.patchUINT32(body._getOffset(), subscr->peerId);
        body.patchUINT32(body._getOffset() + 4, subscr->thisId);
        pool->_post(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, priority, body);
    }
}

void CommServerPublisher::_sendCountRequests(uint8_t on)
{
    for (_Subscr* subscr : subscriptions) {
        CommMsgBody body;
        body.composeUINT32(subscr->peerId).composeUINT32(subscr->thisId).composeBYTE(on);
        pool->_post(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST, priority, body);
    }
}

void CommServerPublisher::requestSubscriberCounts()
{
    if (countsRequested)
        return;
    countsRequested = true;
    _sendCountRequests(1);
}

void CommServerPublisher::stopSubscriberCounts()
{
    if (!countsRequested)
        return;
    countsRequested = false;
    _sendCountRequests(0);
}

// The pool

CommServerPublisherPool::CommServerPublisherPool(_CommInterface& inter_)
    : inter(&inter_), subscriptions(commIdSeed())
{
}

CommServerPublisherPool::~CommServerPublisherPool()
{
    _onPhysicalDisconnect();
    for (auto& [channel, publisher] : publishers) {
        publisher->pool = nullptr;
        publisher->name.assign("");
    }
}

bool CommServerPublisherPool::publisherNotFound(const CommMsgBody&, const char*)
{
    return true;
}

void CommServerPublisherPool::lastSubscriberGone(const char*) {}

CommServerPublisher* CommServerPublisherPool::findPublisher(const char* channel) const
{
    auto it = publishers.find(channel);
    return it == publishers.end() ? nullptr : it->second;
}

void CommServerPublisherPool::publish(const char* channel, CommServerPublisher& publisher)
{
    PASSERT(publisher.pool == nullptr);
    PASSERT(findPublisher(channel) == nullptr);
    publisher.pool = this;
    publisher.name.assign(channel);
    publishers.emplace(channel, &publisher);
}

void CommServerPublisherPool::unpublish(const char* channel)
{
    auto it = publishers.find(channel);
    if (it == publishers.end()) {
        PLog("CommServerPublisherPool::unpublish: subscription '%s' not found", channel);
        return;
    }
    CommServerPublisher& publisher = *it->second;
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

void CommServerPublisherPool::_post(uint8_t type, uint8_t priority, CommMsgBody& body)
{
    _CommMsg msg(type, priority, body);
    inter->_post(msg);
}

void CommServerPublisherPool::_postFatalError(uint32_t peerId, uint32_t thisId, uint16_t errCode, const char* errMsg,
                                              uint8_t priority)
{
    CommMsgBody body;
    body.composeUINT32(peerId).composeUINT32(thisId).composeUINT16(errCode).composeString(errMsg);
    _post(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, priority, body);
}

bool CommServerPublisherPool::_processMessage(_CommMsg& msg)
{
    PASSERT(inter != nullptr);
    if (msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT) {
        connected = true;
        return false;
    }
    if (!connected) {
        PLog("CommServerPublisherPool: msgType = %02X when !connected - ignored", msg.type);
        return false;
    }
    CommMsgParser parser(msg.body);
    switch (msg.type) {
    case _COMM_MSGTYPE_PHYSICAL_DISCONNECT:
        _onPhysicalDisconnect();
        connected = false;
        return false;
    case _COMM_MSGTYPE_SUBSCRIPTION_REQUEST:
        _handleRequest(msg.body, true, "CommServerPublisherPool");
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1: {
        uint32_t peerId;
        parser.parseUINT32(peerId);
        _postFatalError(peerId, 0, unsupportedCode, "Protocol not supported", refusalPriority);
        return true;
    }
    case _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE:
        _onUnsubscribe(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE:
        _onCountUpdate(parser);
        return true;
    default:
        return false;
    }
}

void CommServerPublisherPool::processSubscrRequest(const CommMsgBody& requestBody)
{
    _handleRequest(requestBody, false, "CommServerPublisherPool::processSubscrRequest");
}

void CommServerPublisherPool::_handleRequest(const CommMsgBody& requestBody, bool askOverride, const char* logPrefix)
{
    CommMsgParser parser(requestBody);
    uint32_t peerId;
    const char* server;
    const char* serverObject;
    const char* channel;
    parser.parseUINT32(peerId).parseString(server).parseString(serverObject).parseString(channel);
    CommServerPublisher* publisher = findPublisher(channel);
    if (publisher == nullptr && askOverride && publisherNotFound(requestBody, channel))
        publisher = findPublisher(channel);
    if (publisher == nullptr) {
        PLog("%s: Subscription ('%s'/'%s'/'%s') denied (unknown channel)", logPrefix, server, serverObject, channel);
        _postFatalError(peerId, 0, commSubscrUnknownChannelCode, "Unknown publisher channel", refusalPriority);
        return;
    }
    // The answer first: a request too short to read registers nothing.
    CommMsgBody response;
    size_t idPos;
    response.composeUINT32(peerId).composeUINT32Placeholder(0, idPos).composeBYTE(publisher->priority);
    publisher->processSyncRequest(response, parser);

    auto subscr = std::make_unique<_Subscr>(_Subscr{publisher, 0, peerId});
    subscr->thisId = subscriptions.add(subscr.get());
    _Subscr* added = subscr.release();
    publisher->subscriptions.insert(added);
    response.patchUINT32(idPos, added->thisId);

    CommMsgBody accepted;
    accepted.composeUINT32(peerId).composeUINT32(added->thisId);
    _post(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, publisher->priority, accepted);
    _post(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, publisher->priority, response);
    if (publisher->countsRequested)
        publisher->_sendCountRequests(1);
    PLog("%s: Subscription ('%s'/'%s'/'%s') accepted (thisId=%08X) and granted", logPrefix, server, serverObject,
         channel, added->thisId);
}

void CommServerPublisherPool::_removeSubscr(_Subscr* subscr)
{
    std::unique_ptr<_Subscr> owned(subscr);
    CommServerPublisher& publisher = *subscr->publisher;
    auto it = publisher.subscriptions.find(subscr);
    PASSERT(it != publisher.subscriptions.end() && *it == subscr);
    if (publisher.countsRequested)
        publisher.subscriberCount = 0;
    publisher.subscriptions.erase(it);
    subscriptions.remove(subscr->thisId);
}

CommServerPublisherPool::_Subscr* CommServerPublisherPool::_findChecked(uint8_t type, uint32_t thisId,
                                                                        uint32_t peerId) const
{
    _Subscr* subscr = subscriptions.find(thisId);
    if (subscr == nullptr) {
        PLog("CommServerPublisherPool: msg type=%02X for unknown subscrId=%08X - ignored", type, thisId);
        return nullptr;
    }
    if (subscr->peerId != peerId) {
        PLog("CommServerPublisherPool: msg type=%02X for subscrId=%08X with msg.peerId=%08X != subscr.peerId=%08X - "
             "ignored",
             type, thisId, peerId, subscr->peerId);
        return nullptr;
    }
    return subscr;
}

void CommServerPublisherPool::_onUnsubscribe(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    PLog("CommServerPublisherPool: _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE: thisId=%08X peerId=%08X", thisId, peerId);
    _Subscr* subscr = nullptr;
    if (thisId != 0) {
        subscr = _findChecked(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, thisId, peerId);
    } else {
        subscriptions.forEach([&](uint32_t, _Subscr* s) {
            if (subscr == nullptr && s->peerId == peerId)
                subscr = s;
        });
        if (subscr == nullptr)
            PLog("CommServerPublisherPool: Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE with "
                 "cliId=%08X",
                 peerId);
    }
    if (subscr == nullptr)
        return;
    CommServerPublisher& publisher = *subscr->publisher;
    _removeSubscr(subscr);
    if (publisher.subscriptions.empty())
        lastSubscriberGone(publisher.name.c_str());
}

void CommServerPublisherPool::_onCountUpdate(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint32_t count;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT32(count);
    if (thisId == 0) {
        PLog("CommServerPublisherPool: Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE with "
             "cliId=%08X",
             peerId);
        return;
    }
    _Subscr* subscr = _findChecked(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE, thisId, peerId);
    if (subscr == nullptr)
        return;
    PASSERT(subscr->publisher->subscriptions.count(subscr) == 1);
    subscr->publisher->subscriberCount = count;
}

void CommServerPublisherPool::_onPhysicalDisconnect()
{
    std::vector<_Subscr*> all;
    subscriptions.forEach([&](uint32_t, _Subscr* s) { all.push_back(s); });
    for (_Subscr* s : all)
        _removeSubscr(s);
}
