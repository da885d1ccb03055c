#ifndef rovazuz2a_commsrvsubscrlight_h_included
#define rovazuz2a_commsrvsubscrlight_h_included

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/plibidmap.h"

struct _CommMsg;
class _CommInterface;
class CommServerPublisherLightPool;

// One light publication: a named stream of update bodies. Used only on the server object's
// thread; must be unpublished before it is destroyed (one destroyed while published is
// unpublished first).
class CommServerPublisherLight
{
public:
    CommServerPublisherLight() = default;
    ~CommServerPublisherLight();
    CommServerPublisherLight(const CommServerPublisherLight&) = delete;
    CommServerPublisherLight& operator=(const CommServerPublisherLight&) = delete;

    const char* getName() const { return name.c_str(); }
    bool isPublished() const { return pool != nullptr; }
    uint8_t getPriority() const { return priority; }
    int32_t getSubscriberCount() const { return subscriberCount; }
    size_t subscriptionCount() const { return subscriptions.size(); }

private:
    friend class CommServerPublisherLightPool;

    struct _Subscr
    {
        CommServerPublisherLight* publisher;
        uint32_t thisId; // the pool's id
        uint32_t peerId; // the client's id
    };
    struct _SubscrOrder
    {
        bool operator()(const _Subscr* a, const _Subscr* b) const { return a->thisId < b->thisId; }
    };

    uint8_t priority = 6;
    CommServerPublisherLightPool* pool = nullptr;
    std::set<_Subscr*, _SubscrOrder> subscriptions;
    PString name;
    int32_t subscriberCount = 0;
    bool countsRequested = false;
};

// The server end of light subscriptions on a server object's _CommInterface; does not own the
// publishers.
class CommServerPublisherLightPool
{
public:
    // inter is not owned and outlives the pool.
    explicit CommServerPublisherLightPool(_CommInterface& inter);
    // Publishers still published are left unpublished, without messages.
    ~CommServerPublisherLightPool();
    CommServerPublisherLightPool(const CommServerPublisherLightPool&) = delete;
    CommServerPublisherLightPool& operator=(const CommServerPublisherLightPool&) = delete;

    // publisher must not be published and name must be free (PAssert).
    void publish(const char* name, CommServerPublisherLight& publisher);
    // Ends every subscription of the name with code 11.
    void unpublish(const char* name);
    // Sends the body (taken over when there is one subscription) to every subscription.
    void postUpdate(CommServerPublisherLight& publisher, CommMsgBody& body);
    void requestSubscriberCounts(CommServerPublisherLight& publisher);
    void stopSubscriberCounts(CommServerPublisherLight& publisher);
    // True for the light subscription messages handled here.
    bool _processMessage(_CommMsg& msg);
    bool isConnected() const { return connected; }

private:
    using _Subscr = CommServerPublisherLight::_Subscr;

    void _post(uint8_t type, uint8_t priority, CommMsgBody& body);
    // Message 0x58 to a client: its id, ours (0 when none), the code and the text.
    void _postFatalError(uint32_t peerId, uint32_t thisId, uint16_t errCode, const char* errMsg, uint8_t priority);
    void _sendCountRequests(CommServerPublisherLight& publisher, uint8_t on);
    void _removeSubscr(_Subscr* subscr);
    _Subscr* _findChecked(uint8_t type, uint32_t thisId, uint32_t peerId) const;
    void _onRequest(CommMsgParser& parser);
    void _onUnsubscribe(CommMsgParser& parser);
    void _onCountUpdate(CommMsgParser& parser);
    void _removeAll();

    _CommInterface* inter;
    std::map<std::string, CommServerPublisherLight*> publishers;
    bool connected = false;
    PlibIdMap<_Subscr*> subscriptions;
};

#endif
