#ifndef commextlib_commextcliconn_h_included
#define commextlib_commextcliconn_h_included

#include <cstdint>
#include <list>
#include <memory>

#include "plib/pinifile.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/plibidmap.h"

class CommExtCliConnPool;

// One request handed to a CommExtCliConnPool, which owns it from then on and deletes it after its
// reply. Ticks are the base library's millisecond tick counts.
class CommExtCliRequest
{
public:
    // Takes the body over (the caller's is left empty).
    CommExtCliRequest(uint32_t msgId_, CommMsgBody& body_) : msgId(msgId_) { body.moveFrom(body_); }
    virtual ~CommExtCliRequest() = default;
    CommExtCliRequest(const CommExtCliRequest&) = delete;
    CommExtCliRequest& operator=(const CommExtCliRequest&) = delete;

    // body: the reply without its request id.
    virtual void processReply(uint32_t msgId, const CommMsgBody& body) = 0;

    uint32_t msgId;
    uint32_t requestId = 0; // given by the connection that sent it last
    uint32_t queuedTick = 0;
    uint32_t sentTick = 0;
    CommMsgBody body; // without the request id
};

// One logical connection of a proxy pool; created, registered and deleted by the pool.
class CommExtProxyCliConn : public CommClientConnection
{
public:
    CommExtProxyCliConn(CommExtCliConnPool& pool, CommClientGuardFactory& guardFactory, int maxOutstanding);
    // Deletes the requests still outstanding.
    ~CommExtProxyCliConn() override;

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    void connected() override;
    bool closedOrDisconnected(int errCode, const char* errMsg) override;

    bool isAvailable() const { return isUp && active; }
    int outstandingCount() const { return static_cast<int>(outstanding.size()); }
    int getMaxOutstanding() const { return maxOutstanding; }

private:
    friend class CommExtCliConnPool;

    // Takes the request over and posts it with a new request id.
    void _send(std::unique_ptr<CommExtCliRequest> request);

    CommExtCliConnPool& owner;
    bool isUp = false;
    bool active = false;
    const int maxOutstanding;
    std::list<std::unique_ptr<CommExtCliRequest>> outstanding; // in sending order
    PlibIdMap<CommExtCliRequest*> requestIds;
};

// Spreads requests over logical connections to equivalent server objects: each goes to the
// available connection with the fewest outstanding requests; they wait in a queue while none can
// take them, and those of a connection that closes move to the others. Runs on the thread of its
// client pool. A derived class names it.
class CommExtCliConnPool
{
public:
    // The limit of outstanding requests per connection while "maxoutstanding" is not set.
    static constexpr int defaultMaxOutstanding = 16;

    // clientPool and guardFactory are not owned and outlive the pool.
    CommExtCliConnPool(CommClientConnectionPool& clientPool, CommClientGuardFactory& guardFactory);
    // Deletes the connections (a registered one leaves its client pool first), their outstanding
    // requests and the queued ones.
    virtual ~CommExtCliConnPool();
    CommExtCliConnPool(const CommExtCliConnPool&) = delete;
    CommExtCliConnPool& operator=(const CommExtCliConnPool&) = delete;

    virtual const char* name() const = 0;
    virtual void onAvailable() {}
    virtual void onUnavailable() {}

    // maxOutstanding below 1: the pool's limit.
    void addConnection(const char* server, const char* serverObject, const char* connType, int maxOutstanding);
    // "maxoutstanding" and the "connect" entries of the section; null does nothing.
    void dynamicInit(const PIniFile::Section* section);
    // Takes the request over (PAssert for null).
    void sendRequest(CommExtCliRequest* request);
    // Request id 0 on every available connection; no replies are expected.
    void broadcast(uint32_t msgId, const CommMsgBody& body);
    CommExtProxyCliConn* findFreeConnection() const;
    // The figures of the period, which then starts again.
    void getStatistics(uint32_t& avgReplyTime, uint32_t& avgTotalTime, uint32_t& maxTotalTime, uint32_t& maxQueued,
                       uint32_t& answered, uint32_t& loadPercent);

    int getMaxOutstanding() const { return maxOutstanding; }
    uint32_t queuedCount() const { return queued; }
    int connectionCount() const { return static_cast<int>(connections.size()); }
    CommExtProxyCliConn& connectionAt(int i) const;
    bool isAvailable() const { return available; }

private:
    friend class CommExtProxyCliConn;

    CommExtProxyCliConn* _newConnection(const char* server, const char* serverObject, const char* connType,
                                        int limit);
    void _enqueue(std::unique_ptr<CommExtCliRequest> request);
    // The oldest queued request; the queue must not be empty.
    std::unique_ptr<CommExtCliRequest> _dequeue();
    // Where a request goes now: a chosen connection, else the end of the queue.
    void _place(std::unique_ptr<CommExtCliRequest> request);
    // What a request's time inside the period adds to the busy time.
    uint32_t _busyPart(uint32_t sentTick, uint32_t now) const;

    // The connections' events.
    void _onReply(CommExtProxyCliConn& conn, uint32_t msgId, const CommMsgBody& body);
    void _onConnected(CommExtProxyCliConn& conn);
    void _onClosed(CommExtProxyCliConn& conn, int errCode, const char* errMsg);

    CommClientConnectionPool* clientPool;
    CommClientGuardFactory* guardFactory;
    uint32_t busyTime = 0;
    uint32_t sumReplyTime = 0;
    uint32_t sumTotalTime = 0;
    uint32_t maxTotalTime = 0;
    uint32_t periodStart = 0;
    bool started = false;
    uint32_t answered = 0;
    uint32_t maxQueued = 0;
    std::list<std::unique_ptr<CommExtProxyCliConn>> connections;
    std::list<std::unique_ptr<CommExtCliRequest>> queue; // oldest first
    uint32_t queued = 0;
    int maxOutstanding = defaultMaxOutstanding;
    bool available = false;
};

#endif
