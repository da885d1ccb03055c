#ifndef rovazuz2a_commcliconn_h_included
#define rovazuz2a_commcliconn_h_included

#include <cstdint>
#include <memory>

#include "plib/pstring.h"
#include "rovazuz2a/commextnumbering.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/plibidmap.h"

struct _CommMsg;
class _CommInterface;
class CommClientConnectionPool;

// The pool's reconnect timer: UINT32 thisId, priority 0, sent to itself (never routed).
enum : uint8_t
{
    _COMM_MSGTYPE_CLICONNPOOL_TIMER = 0x0E,
};

// Fields of the plain guard grant (message 23) after its three ids and priority, in wire order.
// Both ends read and write this one layout: the extended ids (only with flags bit 0) come before the
// guard's grant data, as the server guards write them; the optional connection information is last.
enum class CommGrantField
{
    extendedIds,    // UINT32 serverId, UINT32 clientId
    guardData,      // read by CommClientGuard::processGranted
    connectionInfo, // optional BODY handed to connected()
};
inline constexpr CommGrantField commGrantLayout[] = {CommGrantField::extendedIds, CommGrantField::guardData,
                                                     CommGrantField::connectionInfo};

// The client object of one logical connection to a named server object. Registered in one pool by
// its connect() and unregistered by disconnect(); every operation runs on the pool's thread. The
// pool calls the virtual callbacks only through the _safe wrappers, which log what they throw.
class CommClientConnection
{
public:
    enum
    {
        _StateConnClientFatalError = -3,
        _StateConnServerFatalError = -2,
        _StateConnClosed = -1,
        _StateConnIdle = 0,
        _StateConnRequestSent = 1,
        _StateConnPeerAssigned = 2,
        _StateConnGuardNegotiation = 4,
        _StateConnOk = 5,
    };
    static constexpr uint8_t defaultPriority = 6;
    static constexpr uint8_t initialQuality = 100;
    static constexpr uint8_t firstQualityAnswer = 112; // answers the server's first quality request
    static constexpr uint64_t xlPostSize = 512000000;  // larger posts are logged

    // guardFactory is not owned and outlives the connection.
    explicit CommClientConnection(CommClientGuardFactory& guardFactory);
    // A connection destroyed while registered is disconnected from its pool first.
    virtual ~CommClientConnection();
    CommClientConnection(const CommClientConnection&) = delete;
    CommClientConnection& operator=(const CommClientConnection&) = delete;

    // Sends a user message; a plain connection takes the body over without copying it (the body is
    // left empty). Dropped with a log line unless connected.
    virtual void post(uint32_t msgId, CommMsgBody& body);
    virtual void processMessage(uint32_t msgId, const CommMsgBody& body);
    virtual void connected();
    // info: the optional body of the server's grant, or null.
    virtual void connected(const CommMsgBody* info);
    virtual void qualityUpdated(uint8_t quality);
    // True: stay closed; false: the pool reconnects after 1000 ms.
    virtual bool closedOrDisconnected(int errCode, const char* errMsg);
    virtual bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody);
    virtual void processQualityRequest();
    virtual void processKeepAliveRequest();
    virtual void _resetExtendedState();

    void monitorQuality();
    void updateQuality(uint8_t quality);
    void sendIsAlive();

    const char* getServer() const { return server.c_str(); }
    const char* getServerObject() const { return serverObject.c_str(); }
    const char* getConnType() const { return connType.c_str(); }
    int getState() const { return state; }
    bool isConnected() const { return state == _StateConnOk; }
    uint8_t getPriority() const { return priority; }
    void setPriority(uint8_t priority_) { priority = priority_; }
    uint32_t getThisId() const { return thisId; }
    uint32_t getPeerId() const { return peerId; }
    uint32_t getSessionId() const { return sessionId; }
    bool isRegistered() const { return pool != nullptr; }
    // Set by the server's high-priority transit notice, cleared by the next connect request.
    bool isHighPriorityTransit() const { return highPriorityTransit; }
    int getVersion() const { return version; }
    // The factory whose guards this connection uses.
    const CommClientGuardFactory& getGuardFactory() const { return *guardFactory; }

    // The pool's calls: each callback inside catch-and-log handlers.
    void _safeProcessMessage(uint32_t msgId, const CommMsgBody& body);
    void _safeConnected(const CommMsgBody* info);
    // True also when closed() throws.
    bool _safeClosed(int errCode, const char* errMsg, const CommMsgBody* errBody);
    void _safeQualityUpdated(uint8_t quality);
    void _safeQualityRequest();
    void _safeKeepAliveRequest();

protected:
    CommClientConnection(CommClientGuardFactory& guardFactory, int version);

    // Hands one message of this connection to the pool's interface at the connection's priority.
    void _postMsg(uint8_t type, CommMsgBody& body);
    // The three ids every message 30 begins with.
    void _composeIds(CommMsgBody& body) const;
    // Message 64: asks the server for quality reports.
    void _sendMonitorRequest();
    // Message 67: this side's quality.
    void _sendQuality(uint8_t value);

    friend class CommClientConnectionPool;

    CommClientConnectionPool* pool = nullptr;
    CommClientGuardFactory* guardFactory;
    std::unique_ptr<CommClientGuard> guard;
    std::unique_ptr<CommClientGuardAuth> guardAuth;
    PString server;
    PString serverObject;
    PString connType;
    bool qualityMonitored = false;
    int state = _StateConnIdle;
    uint8_t priority = defaultPriority;
    uint32_t thisId = 0;
    uint32_t peerId = 0;
    uint32_t sessionId = 0;
    bool highPriorityTransit = false;
    const int version;
    bool qualityRequested = false;
    uint8_t quality = initialQuality;
};

// The extended form: user messages are numbered and kept until the server acknowledges them, and
// sent again after a transit disconnect, so that a route change loses and duplicates nothing.
class CommClientConnectionEx : public CommClientConnection
{
public:
    explicit CommClientConnectionEx(CommClientGuardFactory& guardFactory);
    ~CommClientConnectionEx() override;

    void post(uint32_t msgId, CommMsgBody& body) override;
    void _resetExtendedState() override;

    // The pool's calls.
    void _postWaitingRequests(uint32_t heldNumber);
    void _processUserMessage(CommMsgParser& parser);
    // False when a transit disconnect outlived transitTimeout.
    bool processTimer();

    uint32_t getTimerPeriod() const { return numbering.timerPeriod(); }
    void setTransitTimeout(uint32_t ms) { numbering.setTransitTimeout(ms); }
    bool isInTransit() const { return numbering.inTransit(); }
    size_t waitingCount() const { return numbering.keptCount(); }

private:
    friend class CommClientConnectionPool;

    void _sendAcknowledgement();
    void _processUserMessageError(int errCode, const char* errMsg);
    void _startTransit();

    // The other side's id is the server's.
    CommExtendedNumbering numbering;
};

// The client end of logical connections on one _CommInterface. Runs without locks on the thread
// that owns it; the owner hands it every message arriving on the interface.
class CommClientConnectionPool
{
public:
    static constexpr int reconnectDelay = 1000; // ms

    // inter is not owned and outlives the pool.
    explicit CommClientConnectionPool(_CommInterface& inter);
    // Connections still registered are left unregistered (not notified, not deleted).
    virtual ~CommClientConnectionPool();
    CommClientConnectionPool(const CommClientConnectionPool&) = delete;
    CommClientConnectionPool& operator=(const CommClientConnectionPool&) = delete;

    // conn must not be registered (PAssert); it stays owned by the caller.
    void connect(CommClientConnection& conn, const char* server, const char* serverObject, const char* connType);
    void disconnect(CommClientConnection& conn);
    // True when the message belonged to this pool; false: offer it elsewhere.
    bool processMessage(_CommMsg& msg);
    bool isConnected() const { return connected; }

    // Walks the registered connections in table order; pos is the slot of the one returned.
    CommClientConnection* firstConnection(int& pos) const;
    CommClientConnection* nextConnection(int& pos) const;

    virtual void _sendConnectRequest(CommClientConnection& conn);

    // One operation and no virtual destructor: the caller owns the callback and never deletes it
    // through this interface.
    class CommEmbeddedMessageOnTheFlyCallback
    {
    public:
        // msg may only be read.
        virtual void processMessage(_CommMsg& msg) = 0;

    protected:
        ~CommEmbeddedMessageOnTheFlyCallback() = default;
    };
    // Lets another thread look at the user body of a message 31 with that user message id without
    // taking it; the message is left as it came. One too short for its head raises PParserError.
    static void processEmbeddedMessageOnTheFly(_CommMsg& msg, uint32_t msgId, CommEmbeddedMessageOnTheFlyCallback& cb);

private:
    friend class CommClientConnection;
    friend class CommClientConnectionEx;

    void _post(_CommMsg& msg);
    void _postTimer(uint8_t type, uint32_t thisId, int msec);
    void _scheduleReconnect(CommClientConnection& conn);
    void _reconnect(CommClientConnection& conn);
    void _clientFatalError(CommClientConnection& conn, int errCode, const char* errMsg);
    void _sendClientError(CommClientConnection& conn, int errCode, const char* errMsg);
    void _unregister(CommClientConnection& conn);

    CommClientConnection* _getConn(uint32_t thisId, uint8_t msgType);
    bool _peerMatches(const CommClientConnection& conn, uint8_t msgType, uint32_t msgPeerId) const;
    bool _sessionMatches(const CommClientConnection& conn, uint8_t msgType, uint32_t msgSessionId) const;
    bool _inState(const CommClientConnection& conn, int expected, const char* msgName) const;
    // Takes a granted priority; 16 and above are logged and the old one kept.
    void _takePriority(CommClientConnection& conn, uint8_t granted, const char* msgName);

    void _onTimerEx(CommMsgParser& parser);
    void _onReconnectTimer(CommMsgParser& parser);
    void _onPhysicalConnect();
    void _onPhysicalDisconnect();
    void _onAccepted(CommMsgParser& parser);
    void _onGranted(CommMsgParser& parser);
    void _onAddResponse(CommMsgParser& parser);
    // What both forms of message 23 begin with.
    struct _GrantHeader
    {
        uint32_t thisId;
        uint32_t peerId;
        uint32_t sessionId;
        uint8_t priority;
    };
    void _onGuardGranted(_CommMsg& msg, CommMsgParser& parser, const _GrantHeader& h);
    void _onReinstated(CommMsgParser& parser, const _GrantHeader& h);
    void _logIncorrectVersion(uint32_t thisId) const;
    void _onUserMsg(_CommMsg& msg, CommMsgParser& parser);
    void _onServerDisconnect(CommMsgParser& parser);
    void _onServerError(CommMsgParser& parser);
    void _onServerFatalError(CommMsgParser& parser);
    void _onTransitDisconnect(CommMsgParser& parser);
    void _onHighPriorityTransitDisconnect(CommMsgParser& parser);
    void _onQualityMessage(uint8_t type, CommMsgParser& parser);

    bool connected = false;
    _CommInterface* inter;
    PlibIdMap<CommClientConnection*> connections;
};

#endif
