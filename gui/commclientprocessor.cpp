#include "gui/commclientprocessor.h"

#include <algorithm>

#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commqueue.h"

namespace
{
// Clears the flag on every way out of a dispatch.
class DispatchScope
{
public:
    explicit DispatchScope(bool& flag_) : flag(flag_) { flag = true; }
    ~DispatchScope() { flag = false; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    bool& flag;
};

// Runs a pool's helpers in order, re-reading the list's length after each (helpers queued by a running
// helper run in the same pass); the first failure ends the pass. Each helper runs at most once.
template <class Pool, class Helpers>
void runHelpers(Pool& pool, Helpers& helpers, const char* catchLine)
{
    try {
        for (size_t i = 0; i < helpers.size(); ++i)
            if (!helpers[i]->dropped)
                helpers[i]->execute(pool);
    }
    catch (const PError& e) {
        PLog(catchLine, e.message());
    }
    helpers.clear();
}

// Marks them only: the list may be running.
template <class Helpers, class Object>
void dropHelpersOf(Helpers& helpers, const Object* object)
{
    for (auto& helper : helpers)
        if (helper->concerns(object))
            helper->dropped = true;
}
}

// Subscriber pool helpers.

class _CommClientSubscriberPool::SubscribeHelper : public Helper
{
public:
    SubscribeHelper(CommClientSubscriber& subscriber_, const char* server_, const char* object_,
                    const char* publication_, bool frozen_)
        : subscriber(subscriber_), server(server_), object(object_), publication(publication_), frozen(frozen_)
    {
    }
    void execute(_CommClientSubscriberPool& pool) override
    {
        if (subscriber.isSubscribed())
            pool.CommClientSubscriberPool::unsubscribe(subscriber);
        if (frozen)
            pool.CommClientSubscriberPool::subscribeFrozen(subscriber, server.c_str(), object.c_str(),
                                                           publication.c_str());
        else
            pool.CommClientSubscriberPool::subscribe(subscriber, server.c_str(), object.c_str(), publication.c_str());
    }
    bool concerns(const CommClientSubscriber* s) const override { return s == &subscriber; }

private:
    CommClientSubscriber& subscriber;
    PString server, object, publication;
    bool frozen;
};

// The three operations that act on a subscribed subscriber only.
class SubscribedOnlyHelper : public _CommClientSubscriberPool::Helper
{
public:
    explicit SubscribedOnlyHelper(CommClientSubscriber& subscriber_) : subscriber(subscriber_) {}
    void execute(_CommClientSubscriberPool& pool) override
    {
        if (subscriber.isSubscribed())
            act(pool, subscriber);
    }
    bool concerns(const CommClientSubscriber* s) const override { return s == &subscriber; }

protected:
    virtual void act(CommClientSubscriberPool& pool, CommClientSubscriber& s) = 0;

private:
    CommClientSubscriber& subscriber;
};

class _CommClientSubscriberPool::UnsubscribeHelper : public SubscribedOnlyHelper
{
    using SubscribedOnlyHelper::SubscribedOnlyHelper;
    void act(CommClientSubscriberPool& pool, CommClientSubscriber& s) override { pool.unsubscribe(s); }
};
class _CommClientSubscriberPool::FreezeHelper : public SubscribedOnlyHelper
{
    using SubscribedOnlyHelper::SubscribedOnlyHelper;
    void act(CommClientSubscriberPool& pool, CommClientSubscriber& s) override { pool.freeze(s); }
};
class _CommClientSubscriberPool::DefrostHelper : public SubscribedOnlyHelper
{
    using SubscribedOnlyHelper::SubscribedOnlyHelper;
    void act(CommClientSubscriberPool& pool, CommClientSubscriber& s) override { pool.defrost(s); }
};

class _CommClientSubscriberPool::DeleteHelper : public Helper
{
public:
    explicit DeleteHelper(CommClientSubscriber* subscriber_) : subscriber(subscriber_) {}
    void execute(_CommClientSubscriberPool&) override
    {
        CommClientSubscriber* doomed = subscriber;
        subscriber = nullptr;
        delete doomed;
    }
    bool concerns(const CommClientSubscriber* s) const override { return s == subscriber; }

private:
    CommClientSubscriber* subscriber;
};

_CommClientSubscriberPool::_CommClientSubscriberPool(_CommInterface& inter, const bool& inDispatch_)
    : CommClientSubscriberPool(inter), inDispatch(inDispatch_)
{
}

_CommClientSubscriberPool::~_CommClientSubscriberPool() = default;

void _CommClientSubscriberPool::queueOrRun(std::unique_ptr<Helper> helper)
{
    if (inDispatch)
        helpers.push_back(std::move(helper));
    else
        helper->execute(*this);
}

void _CommClientSubscriberPool::subscribe(CommClientSubscriber& subscriber, const char* server,
                                          const char* serverObject, const char* publication)
{
    queueOrRun(std::make_unique<SubscribeHelper>(subscriber, server, serverObject, publication, false));
}

void _CommClientSubscriberPool::subscribeFrozen(CommClientSubscriber& subscriber, const char* server,
                                                const char* serverObject, const char* publication)
{
    queueOrRun(std::make_unique<SubscribeHelper>(subscriber, server, serverObject, publication, true));
}

void _CommClientSubscriberPool::unsubscribe(CommClientSubscriber& subscriber)
{
    queueOrRun(std::make_unique<UnsubscribeHelper>(subscriber));
}

void _CommClientSubscriberPool::freeze(CommClientSubscriber& subscriber)
{
    queueOrRun(std::make_unique<FreezeHelper>(subscriber));
}

void _CommClientSubscriberPool::defrost(CommClientSubscriber& subscriber)
{
    queueOrRun(std::make_unique<DefrostHelper>(subscriber));
}

void _CommClientSubscriberPool::deleteSubscriber(CommClientSubscriber* subscriber)
{
    queueOrRun(std::make_unique<DeleteHelper>(subscriber));
}

void _CommClientSubscriberPool::cancelQueued(const CommClientSubscriber* subscriber)
{
    dropHelpersOf(helpers, subscriber);
}

void _CommClientSubscriberPool::processMessageComplete()
{
    runHelpers(*this, helpers, "catch '%s' in _CommClientSubscriberPool::processMessageComplete");
}

// Connection pool helpers.

class _CommClientConnectionPool::ConnectHelper : public Helper
{
public:
    ConnectHelper(CommClientConnection& conn_, const char* server_, const char* object_, const char* type_)
        : conn(conn_), server(server_), object(object_), type(type_)
    {
    }
    void execute(_CommClientConnectionPool& pool) override
    {
        if (conn.isRegistered())
            pool.CommClientConnectionPool::disconnect(conn);
        pool.CommClientConnectionPool::connect(conn, server.c_str(), object.c_str(), type.c_str());
    }
    bool concerns(const CommClientConnection* c) const override { return c == &conn; }

private:
    CommClientConnection& conn;
    PString server, object, type;
};

class _CommClientConnectionPool::DisconnectHelper : public Helper
{
public:
    explicit DisconnectHelper(CommClientConnection& conn_) : conn(conn_) {}
    void execute(_CommClientConnectionPool& pool) override
    {
        if (conn.isRegistered())
            pool.CommClientConnectionPool::disconnect(conn);
    }
    bool concerns(const CommClientConnection* c) const override { return c == &conn; }

private:
    CommClientConnection& conn;
};

_CommClientConnectionPool::_CommClientConnectionPool(_CommInterface& inter, const bool& inDispatch_)
    : CommClientConnectionPool(inter), inDispatch(inDispatch_), pools(AppModule::instance().getConnectionPools())
{
    pools.push_back(this);
}

_CommClientConnectionPool::~_CommClientConnectionPool()
{
    std::erase(pools, this);
}

void _CommClientConnectionPool::queueOrRun(std::unique_ptr<Helper> helper)
{
    if (inDispatch)
        helpers.push_back(std::move(helper));
    else
        helper->execute(*this);
}

void _CommClientConnectionPool::connect(CommClientConnection& conn, const char* server, const char* serverObject,
                                        const char* connType)
{
    queueOrRun(std::make_unique<ConnectHelper>(conn, server, serverObject, connType));
}

void _CommClientConnectionPool::disconnect(CommClientConnection& conn)
{
    queueOrRun(std::make_unique<DisconnectHelper>(conn));
}

void _CommClientConnectionPool::cancelQueued(const CommClientConnection* conn)
{
    dropHelpersOf(helpers, conn);
}

void _CommClientConnectionPool::leaveAtOnce(CommClientConnection& conn, CommClientConnectionPool* pool,
                                            const char* where)
{
    // Operations queued for the connection must not run after it.
    if (AppModule* module = AppModule::instanceOrNull())
        if (_CommClientProcessor* processor = module->getConnectionPoolHolder())
            processor->getConnectionPool().cancelQueued(&conn);
    if (!pool)
        return;
    if (auto* own = dynamic_cast<_CommClientConnectionPool*>(pool))
        own->cancelQueued(&conn);
    try {
        pool->CommClientConnectionPool::disconnect(conn);
    }
    catch (const PError& err) {
        PLog("catch '%s' in %s", err.message(), where);
    }
}

void _CommClientConnectionPool::processMessageComplete()
{
    runHelpers(*this, helpers, "catch '%s' in _CommClientConnectionPool::processMessageComplete");
}

// The processor.

_CommClientProcessor::_CommClientProcessor(_CommInterface& inter)
    : httpClient(inter), subscribers(inter, inDispatch), connections(inter, inDispatch)
{
}

_CommClientProcessor::~_CommClientProcessor() = default;

bool _CommClientProcessor::processMessage(_CommMsg& msg)
{
    DispatchScope scope(inDispatch);
    try {
        if (httpClient.processMessage(msg))
            return true;
    }
    catch (const PError& e) {
        PLog("catch '%s' in CommExtHttpClientInstance::processMessage", e.message());
    }
    bool taken = false;
    try {
        taken = subscribers.processMessage(msg);
    }
    catch (const PError& e) {
        PLog("catch '%s' in _CommClientSubscriberPool::processMessage", e.message());
    }
    if (!taken) {
        try {
            taken = connections.processMessage(msg);
        }
        catch (const PError& e) {
            PLog("catch '%s' in _CommClientConnectionPool::processMessage", e.message());
        }
    }
    subscribers.processMessageComplete();
    connections.processMessageComplete();
    return taken;
}

void _CommClientProcessor::connectHttp(CommExtHttpConnection& conn)
{
    httpClient.addConnection(conn);
}
