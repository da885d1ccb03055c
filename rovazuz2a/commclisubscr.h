#ifndef rovazuz2a_commclisubscr_h_included
#define rovazuz2a_commclisubscr_h_included

#include <cstdint>

#include "plib/pstring.h"
#include "rovazuz2a/commsubscr.h"
#include "rovazuz2a/plibidmap.h"

struct _CommMsg;
class _CommInterface;
class CommClientSubscriberPool;

// A client's copy of one publication (server, server object, channel) that a
// CommClientSubscriberPool keeps in step with its publisher. The application derives from it and
// overrides the callbacks it needs; the pool calls them only through the _safe wrappers, which
// log what they throw. Owned by the application; must be unsubscribed before it is destroyed.
class CommClientSubscriber : public CommSubscription
{
public:
    enum
    {
        _StateSubscrClosed = -1,
        _StateSubscrIdle = 0, // waiting for the link
        _StateSubscrAccepted = 1,
        _StateSubscrRequestSent = 2,
        _StateSubscrSync = 3,
        _StateSubscrDesync = 4,
        _StateSubscrFrozen = 5,        // frozen, the routing table keeps the subscription
        _StateSubscrFrozenDropped = 6, // frozen, no subscription on the routing table's side
    };
    static constexpr uint8_t defaultPriority = 6;

    CommClientSubscriber();
    // One destroyed while still subscribed logs it and leaves its pool first.
    ~CommClientSubscriber() override;

    virtual void beginTrans();
    virtual void commitTrans();
    virtual void synchronized();
    virtual void desynchronized();
    // True: stay closed; false: the pool subscribes again after one second.
    virtual bool closed(uint16_t errCode, const char* errMsg);

    // The pool's calls: each callback inside its catch-and-log wrapper.
    void _safeBeginTrans();
    void _safeCommitTrans();
    void _safeSynchronized();
    void _safeDesynchronized();
    // True also when closed() throws.
    bool _safeClosed(uint16_t errCode, const char* errMsg);

    const char* getServer() const { return server.c_str(); }
    const char* getServerObject() const { return serverObject.c_str(); }
    const char* getServerChannel() const { return serverChannel.c_str(); }
    int getState() const { return state; }
    uint8_t getPriority() const { return priority; }
    uint32_t getThisId() const { return thisId; }
    uint32_t getPeerId() const { return peerId; }
    bool isSubscribed() const { return pool != nullptr; }

private:
    friend class CommClientSubscriberPool;

    // Empties the tree and drops the deletion history; the root revision and the instance id
    // stay, so that the next request is answered incrementally.
    void _emptyTree();

    CommClientSubscriberPool* pool = nullptr;
    PString server;
    PString serverObject;
    PString serverChannel;
    int state = _StateSubscrIdle;
    uint8_t priority = 0;
    uint32_t thisId = 0;
    uint32_t peerId = 0;
};

// The client end of the subscriptions on one _CommInterface. Runs without locks on the thread
// that owns it; the owner hands it every message arriving on the interface. It does not own its
// subscribers, and it must not be called from inside the callbacks it raises.
class CommClientSubscriberPool
{
public:
    static constexpr int retryDelay = 1000; // ms

    // inter is not owned and outlives the pool.
    explicit CommClientSubscriberPool(_CommInterface& inter);
    // Subscribers still registered are left unsubscribed (not notified).
    ~CommClientSubscriberPool();
    CommClientSubscriberPool(const CommClientSubscriberPool&) = delete;
    CommClientSubscriberPool& operator=(const CommClientSubscriberPool&) = delete;

    // subscriber must not be subscribed (PAssert); it stays owned by the caller.
    void subscribe(CommClientSubscriber& subscriber, const char* server, const char* serverObject,
                   const char* serverChannel);
    // Registers without a request, frozen; returns the new id.
    uint32_t subscribeFrozen(CommClientSubscriber& subscriber, const char* server, const char* serverObject,
                             const char* serverChannel);
    void unsubscribe(CommClientSubscriber& subscriber);
    void freeze(CommClientSubscriber& subscriber);
    void defrost(CommClientSubscriber& subscriber);
    // True for the subscription messages this pool handles (also when it drops them); false for
    // the physical connect and disconnect, other types and what it refuses while not connected.
    bool processMessage(_CommMsg& msg);
    bool isConnected() const { return connected; }

    // Hands the attachments of an online update (for subscrId, or any when 0) to callback while
    // the message is in transit; other messages are left alone. The message is not changed.
    static void parseMessageOnTheFly(CommSubscription::OnTheFlyCallback& callback, const _CommMsg& msg,
                                     uint32_t subscrId);

private:
    void _register(CommClientSubscriber& subscriber, const char* server, const char* serverObject,
                   const char* serverChannel);
    void _post(CommClientSubscriber& subscriber, uint8_t type, CommMsgBody& body);
    // Message 52, 75 or 76: the peer's and this side's ids, then more.
    void _postIds(CommClientSubscriber& subscriber, uint8_t type, CommMsgBody* more = nullptr);
    void _sendRequest(CommClientSubscriber& subscriber);
    void _startOver(CommClientSubscriber& subscriber);
    // Applies a response, resync or online update inside beginTrans/commitTrans; a copy that the
    // data does not fit is dropped and subscribed anew. False when it was dropped.
    bool _apply(CommClientSubscriber& subscriber, uint8_t type, CommMsgParser& parser);
    void _takePriority(CommClientSubscriber& subscriber, uint8_t priority);
    void _unexpected(const char* msgName, const CommClientSubscriber& subscriber) const;
    CommClientSubscriber* _find(uint8_t type, uint32_t thisId) const;
    bool _peerMatches(const CommClientSubscriber& subscriber, uint8_t type, uint32_t msgPeerId) const;
    template <class F>
    void _forEach(F f) const;

    void _onTimer(CommMsgParser& parser);
    void _onPhysicalConnect();
    void _onPhysicalDisconnect();
    void _onAccepted(CommMsgParser& parser);
    void _onResponse(_CommMsg& msg, CommMsgParser& parser);
    void _onOnlineUpdate(CommMsgParser& parser);
    void _onFatalError(CommMsgParser& parser);
    void _onTransitDisconnect(CommMsgParser& parser);
    void _onResync(_CommMsg& msg, CommMsgParser& parser);

    bool connected = false;
    _CommInterface* inter;
    PlibIdMap<CommClientSubscriber*> subscriptions;
};

#endif
