#ifndef rovazuz2a_commclisubscrlight_h_included
#define rovazuz2a_commclisubscrlight_h_included

#include <cstdint>

#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/plibidmap.h"

struct _CommMsg;
class _CommInterface;
class CommClientSubscriberLightPool;

// A subscription without a tree: a stream of update bodies from a named publisher, with no
// initial state and no resynchronisation. Owned by the application; must be unsubscribed before
// it is destroyed (one destroyed while subscribed logs it and leaves its pool first).
class CommClientSubscriberLight
{
public:
    enum
    {
        _StateLightClosed = -1,
        _StateLightIdle = 0, // waiting for the link
        _StateLightAccepted = 1,
        _StateLightRequestSent = 2,
        _StateLightSubscribed = 3,
        _StateLightDesync = 4, // transit disconnect: updates wait for the next response
    };
    static constexpr uint8_t defaultPriority = 6;

    CommClientSubscriberLight() = default;
    virtual ~CommClientSubscriberLight();
    CommClientSubscriberLight(const CommClientSubscriberLight&) = delete;
    CommClientSubscriberLight& operator=(const CommClientSubscriberLight&) = delete;

    // body: the update's bytes as the publisher posted them.
    virtual void processUpdate(const CommMsgBody& body);
    // True: stay closed; false: the pool subscribes again after one second.
    virtual bool closed(uint16_t errCode, const char* errMsg);

    // The pool's calls, inside their catch-and-log wrappers; _safeClosed is true when closed throws.
    void _safeProcessUpdate(const CommMsgBody& body);
    bool _safeClosed(uint16_t errCode, const char* errMsg);

    int getState() const { return state; }
    uint8_t getPriority() const { return priority; }
    uint32_t getThisId() const { return thisId; }
    uint32_t getPeerId() const { return peerId; }
    bool isSubscribed() const { return pool != nullptr; }

private:
    friend class CommClientSubscriberLightPool;

    CommClientSubscriberLightPool* pool = nullptr;
    PString server;
    PString serverObject;
    PString serverChannel;
    int state = _StateLightIdle;
    uint8_t priority = defaultPriority;
    uint32_t thisId = 0;
    uint32_t peerId = 0;
};

// The client end of light subscriptions on one _CommInterface; runs without locks on the thread
// that owns it, which hands it every message arriving on the interface.
class CommClientSubscriberLightPool
{
public:
    static constexpr int retryDelay = 1000; // ms

    // inter is not owned and outlives the pool.
    explicit CommClientSubscriberLightPool(_CommInterface& inter);
    // Subscribers still registered are left unsubscribed (not notified).
    ~CommClientSubscriberLightPool();
    CommClientSubscriberLightPool(const CommClientSubscriberLightPool&) = delete;
    CommClientSubscriberLightPool& operator=(const CommClientSubscriberLightPool&) = delete;

    void subscribe(CommClientSubscriberLight& subscriber, const char* server, const char* serverObject,
                   const char* serverChannel);
    void unsubscribe(CommClientSubscriberLight& subscriber);
    bool _processMessage(_CommMsg& msg);
    bool isConnected() const { return connected; }

private:
    void _post(CommClientSubscriberLight& subscriber, uint8_t type, CommMsgBody& body);
    void _sendRequest(CommClientSubscriberLight& subscriber);
    void _startOver(CommClientSubscriberLight& subscriber);
    CommClientSubscriberLight* _find(uint8_t type, uint32_t thisId, uint32_t peerId, bool checkPeer) const;
    void _unexpected(const char* format, const CommClientSubscriberLight& subscriber) const;

    void _onTimer(CommMsgParser& parser);
    void _onPhysicalConnect();
    void _onPhysicalDisconnect();
    void _onAccepted(CommMsgParser& parser);
    void _onResponse(CommMsgParser& parser, size_t size);
    void _onOnlineUpdate(_CommMsg& msg, CommMsgParser& parser);
    void _onFatalError(CommMsgParser& parser);
    void _onTransitDisconnect(CommMsgParser& parser);

    bool connected = false;
    _CommInterface* inter;
    PlibIdMap<CommClientSubscriberLight*> subscriptions;
};

#endif
