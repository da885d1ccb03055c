#ifndef rovazuz2a_commsrvsubscr_h_included
#define rovazuz2a_commsrvsubscr_h_included

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "plib/pstring.h"
#include "rovazuz2a/commsubscr.h"
#include "rovazuz2a/plibidmap.h"

struct _CommMsg;
class _CommInterface;
class CommServerPublisherPool;

// The authoritative tree of one publication. The server object changes it with numbered
// revisions; each change can be written into an update message that the pool sends to every
// subscription as an online update. Used only on the server object's thread; must be unpublished
// before it is destroyed (one destroyed while published is unpublished first).
class CommServerPublisher : public CommSubscription
{
public:
    static constexpr uint8_t publisherPriority = 6;
    // Subscriber copies report changes with paths of at most this many indexes, so no element
    // may sit deeper.
    static constexpr int maxElementDepth = maxPathDepth - 1;

    // An update message: collects the commands of the changes made while it is active.
    struct UpdateMsg
    {
        bool active = false;
        bool empty = true;
        CommMsgBody body;
    };

    CommServerPublisher();
    ~CommServerPublisher() override;

    // Paths are indexes from the root; length 0 names the root. update may be null.
    // Appends under the node at path; returns the new element's index.
    int appendNode(const int* path, int length, UpdateMsg* update);
    // Takes the body over.
    int appendLeaf(const int* path, int length, CommMsgBody& leaf, UpdateMsg* update);
    // Takes the body over; an identical body changes nothing.
    void updateLeaf(const int* path, int length, CommMsgBody& leaf, UpdateMsg* update);
    void removeLeaf(const int* path, int length, UpdateMsg* update);
    void removeNode(const int* path, int length, UpdateMsg* update);
    void addUpdateAttachment(uint32_t id, const CommMsgBody& body, UpdateMsg* update);

    // Active only while the publication has subscriptions.
    void startUpdateMsg(UpdateMsg& update);
    void finishUpdateMsg(UpdateMsg& update);
    // Sends an active update that holds a change to every subscription; with one subscription the
    // update's body is taken over.
    void postUpdate(UpdateMsg& update);

    void requestSubscriberCounts();
    void stopSubscriberCounts();

    const char* getName() const { return name.c_str(); }
    bool isPublished() const { return pool != nullptr; }
    uint8_t getPriority() const { return priority; }
    uint32_t getSubscriberCount() const { return subscriberCount; }
    size_t subscriptionCount() const { return subscriptions.size(); }
    int32_t getNextRevision() const { return nextRevision; }

private:
    friend class CommServerPublisherPool;

    struct _Subscr
    {
        CommServerPublisher* publisher;
        uint32_t thisId;
        uint32_t peerId;
    };
    struct _SubscrOrder
    {
        bool operator()(const _Subscr* a, const _Subscr* b) const { return a->thisId < b->thisId; }
    };

    // Takes the next revision and stamps it on every node from the root along the first length
    // indexes of path; returns the element reached.
    _Node& _change(const int* path, int length);
    // The element at path without changing anything; PAssert on a bad path.
    _Node& _lookup(const int* path, int length);
    static void _writeCommand(UpdateMsg* update, uint8_t code, const int* path, int length);
    int _append(const int* path, int length, CommMsgBody* leaf, UpdateMsg* update);
    void _remove(const int* path, int length, bool leaf, UpdateMsg* update);
    // Message 0x4D with on to every subscription.
    void _sendCountRequests(uint8_t on);

    uint8_t priority = publisherPriority;
    CommServerPublisherPool* pool = nullptr;
    uint32_t processId;
    uint32_t startTime;
    uint32_t startTicks;
    uint32_t reserved = 0;
    int32_t nextRevision = 1;
    std::set<_Subscr*, _SubscrOrder> subscriptions;
    PString name;
    uint32_t subscriberCount = 0;
    bool countsRequested = false;
};

// Serves the subscriptions to the publishers of one server object through its _CommInterface.
// Used only on the server object's thread; does not own the publishers.
class CommServerPublisherPool
{
public:
    // inter is not owned and outlives the pool.
    explicit CommServerPublisherPool(_CommInterface& inter);
    // Publishers still published are left unpublished, without messages.
    virtual ~CommServerPublisherPool();
    CommServerPublisherPool(const CommServerPublisherPool&) = delete;
    CommServerPublisherPool& operator=(const CommServerPublisherPool&) = delete;

    // A request for a channel nobody published; true: look once more (the override may have
    // published it).
    virtual bool publisherNotFound(const CommMsgBody& requestBody, const char* channel);
    virtual void lastSubscriberGone(const char* channel);

    // publisher must not be published and channel must be free (PAssert).
    void publish(const char* channel, CommServerPublisher& publisher);
    // Ends every subscription of the channel with code 11.
    void unpublish(const char* channel);
    // True for the subscription messages handled here.
    bool _processMessage(_CommMsg& msg);
    // A subscription request handled outside the message switch (no publisherNotFound).
    void processSubscrRequest(const CommMsgBody& requestBody);

    bool isConnected() const { return connected; }
    CommServerPublisher* findPublisher(const char* channel) const;

private:
    friend class CommServerPublisher;
    using _Subscr = CommServerPublisher::_Subscr;

    void _post(uint8_t type, uint8_t priority, CommMsgBody& body);
    // Message 0x35 to a client: its id, ours (0 when none), the code and the text.
    void _postFatalError(uint32_t peerId, uint32_t thisId, uint16_t errCode, const char* errMsg, uint8_t priority);
    void _handleRequest(const CommMsgBody& requestBody, bool askOverride, const char* logPrefix);
    void _removeSubscr(_Subscr* subscr);
    // The record named by thisId whose client is peerId, or null with the log line.
    _Subscr* _findChecked(uint8_t type, uint32_t thisId, uint32_t peerId) const;
    void _onUnsubscribe(CommMsgParser& parser);
    void _onCountUpdate(CommMsgParser& parser);
    void _onPhysicalDisconnect();

    std::map<std::string, CommServerPublisher*> publishers;
    bool connected = false;
    _CommInterface* inter;
    PlibIdMap<_Subscr*> subscriptions;
};

#endif
