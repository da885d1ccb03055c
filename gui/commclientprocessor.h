#ifndef gui_commclientprocessor_h_included
#define gui_commclientprocessor_h_included

#include <memory>
#include <vector>

#include "commextlib/_commexthttp.h"
#include "plib/pstring.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commclisubscr.h"

class _CommInterface;
struct _CommMsg;
class _CommClientConnectionPool;

// The registry of the application's connection pools that a reconnect walks; owned by the
// application module. Main thread only.
using CommClientConnectionPoolList = std::vector<_CommClientConnectionPool*>;

// The client subscriber pool of the application's main thread: while a message is being dispatched
// (the processor's inDispatch) every operation is queued and carried out after the message.
class _CommClientSubscriberPool : public CommClientSubscriberPool
{
public:
    // A queued operation; owns copies of the texts it carries, the subscriber is only pointed to.
    class Helper
    {
    public:
        virtual ~Helper() = default;
        virtual void execute(_CommClientSubscriberPool& pool) = 0;
        virtual bool concerns(const CommClientSubscriber* subscriber) const = 0;
        bool dropped = false; // its subscriber went away: not run
    };
    class SubscribeHelper;
    class UnsubscribeHelper;
    class FreezeHelper;
    class DefrostHelper;
    class DeleteHelper;

    // inDispatch_ is the processor's flag; both outlive the pool.
    _CommClientSubscriberPool(_CommInterface& inter, const bool& inDispatch_);
    ~_CommClientSubscriberPool();

    // A subscribed subscriber is unsubscribed first.
    void subscribe(CommClientSubscriber& subscriber, const char* server, const char* serverObject,
                   const char* publication);
    // Registered without requesting data until it is defrosted.
    void subscribeFrozen(CommClientSubscriber& subscriber, const char* server, const char* serverObject,
                         const char* publication);
    // Each acts on a subscribed subscriber only.
    void unsubscribe(CommClientSubscriber& subscriber);
    void freeze(CommClientSubscriber& subscriber);
    void defrost(CommClientSubscriber& subscriber);
    // Deletes the subscriber object (null: nothing).
    void deleteSubscriber(CommClientSubscriber* subscriber);
    // Drops the queued operations for a subscriber that goes away now.
    void cancelQueued(const CommClientSubscriber* subscriber);

    // Runs the queued operations in order, also those queued meanwhile; a failing one ends the pass
    // ("catch '%s' in _CommClientSubscriberPool::processMessageComplete") and the rest are dropped.
    void processMessageComplete();

private:
    void queueOrRun(std::unique_ptr<Helper> helper);

    const bool& inDispatch;
    std::vector<std::unique_ptr<Helper>> helpers;
};

// The client connection pool of the application's main thread, deferred like the subscriber pool.
// It enters itself in the module's list of connection pools and leaves it when it goes.
class _CommClientConnectionPool : public CommClientConnectionPool
{
public:
    class Helper
    {
    public:
        virtual ~Helper() = default;
        virtual void execute(_CommClientConnectionPool& pool) = 0;
        virtual bool concerns(const CommClientConnection* conn) const = 0;
        bool dropped = false; // its connection went away: not run
    };
    class ConnectHelper;
    class DisconnectHelper;

    // The module's list of pools (PAssert when there is no module); inDispatch_ is the processor's.
    _CommClientConnectionPool(_CommInterface& inter, const bool& inDispatch_);
    ~_CommClientConnectionPool() override;

    // A registered connection is disconnected first.
    void connect(CommClientConnection& conn, const char* server, const char* serverObject, const char* connType);
    // Acts on a registered connection only.
    void disconnect(CommClientConnection& conn);
    // Drops the queued operations for a connection that goes away now.
    void cancelQueued(const CommClientConnection* conn);
    // For a connection's destructor: drops the queued operations of the application's pool and of
    // its own pool for it and takes it out of its pool (null: none) at once; a failure is logged as
    // "catch '%s' in <where>".
    static void leaveAtOnce(CommClientConnection& conn, CommClientConnectionPool* pool, const char* where);

    // As the subscriber pool's ("catch '%s' in _CommClientConnectionPool::processMessageComplete").
    void processMessageComplete();

private:
    void queueOrRun(std::unique_ptr<Helper> helper);

    const bool& inDispatch;
    std::vector<std::unique_ptr<Helper>> helpers;
    CommClientConnectionPoolList& pools;
};

// The consumer of everything the messaging library delivers to the application's main thread for its
// logical connections, subscriptions and HTTP connections: offers each message to the HTTP client, the
// subscriber pool and the connection pool, then carries out the pool operations requested meanwhile.
// Main thread only.
class _CommClientProcessor
{
public:
    // The interface is not owned and outlives the processor.
    explicit _CommClientProcessor(_CommInterface& inter);
    ~_CommClientProcessor();
    _CommClientProcessor(const _CommClientProcessor&) = delete;
    _CommClientProcessor& operator=(const _CommClientProcessor&) = delete;

    // True when one of the three took the message; the caller destroys it afterwards.
    bool processMessage(_CommMsg& msg);
    // Starts the HTTP client's threads when none is alive, then registers the connection (one that
    // already has an id is PAssert).
    void connectHttp(CommExtHttpConnection& conn);

    bool isInDispatch() const { return inDispatch; }
    CommExtHttpClientInstance& getHttpClient() { return httpClient; }
    _CommClientSubscriberPool& getSubscriberPool() { return subscribers; }
    _CommClientConnectionPool& getConnectionPool() { return connections; }

private:
    bool inDispatch = false;
    CommExtHttpClientInstance httpClient;
    _CommClientSubscriberPool subscribers;
    _CommClientConnectionPool connections;
};

#endif
