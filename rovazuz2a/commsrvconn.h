#ifndef rovazuz2a_commsrvconn_h_included
#define rovazuz2a_commsrvconn_h_included

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plib/commsrvtime.h"
#include "plib/pfilehandle.h"
#include "plib/pstring.h"
#include "rovazuz2a/commextnumbering.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/plibidmap.h"

struct _CommMsg;
class _CommInterface;
class CommServerConnectionPool;

// The server object of one accepted logical connection. Owned by its pool from acceptance until
// the pool deletes it; all calls run on the server object's thread. The application derives from
// it and overrides processMessage; the pool calls the callbacks only through catch-and-log wrappers.
class CommServerConnection : public _CommServerGuardConnection
{
public:
    enum
    {
        _StateProtocolError = -3, // extended: about to be deleted
        _StateCreated = 3,        // waiting for the guard request
        _StateGuard = 4,          // guard exchange under way
        _StateConnected = 5,
    };
    static constexpr uint64_t xlPostSize = 512000000; // larger posts are logged

    CommServerConnection();
    ~CommServerConnection() override;
    CommServerConnection(const CommServerConnection&) = delete;
    CommServerConnection& operator=(const CommServerConnection&) = delete;

    // Sends a user message; a plain connection under a pass-through guard takes the body over
    // without copying it. Dropped with a log line unless connected.
    virtual void post(uint32_t msgId, CommMsgBody& body);
    virtual void processMessage(uint32_t msgId, const CommMsgBody& body);
    virtual void connected();
    virtual void qualityUpdated(int quality);
    virtual void isAlive();
    virtual void closedOrDisconnected(int errCode, const char* errMsg);
    // The first authorisation hook of the guard; the default grants at once.
    virtual void getUserAuth(const char* guardType, const char* user, const CommMsgBody& clientExtra,
                             CommMsgBody& request);
    // The second hook, for guards that ask again; the default grants at once as well.
    virtual void getUserAuthEx(const char* guardType, const char* user, const CommMsgBody& clientExtra,
                               CommMsgBody& request);
    // The third hook; the default asks the guard's check.
    virtual bool checkUserAuth(const CommMsgBody& authData);

    void monitorQuality();
    void requestIsAlive();
    int incomingViaSize() const { return static_cast<int>(viaNames.size()); }
    const char* incomingVia(int i) const;

    const char* getServer() const { return server.c_str(); }
    const char* getServerObject() const { return serverObject.c_str(); }
    const char* getConnType() const { return connType.c_str(); }
    int getState() const { return state; }
    uint8_t getPriority() const { return priority_; }
    uint8_t getGrantedPriority() const { return grantedPriority; }
    bool isHighPriorityTransit() const { return highPriorityTransit; }
    CommServerConnectionPool* getPool() const { return pool; }
    CommServerGuard* getGuard() const { return guard.get(); }

    // _CommServerGuardConnection: the guard's view.
    bool isAuthenticating() const override { return state == _StateGuard; }
    uint32_t peerId() const override { return peerId_; }
    uint32_t thisId() const override { return thisId_; }
    uint32_t sessionId() const override { return sessionId_; }
    // The priority the grant carries while authenticating, else the connection's.
    uint8_t priority() const override { return state == _StateGuard ? grantedPriority : priority_; }
    bool isExtended() const override { return protocolKind == 1; }
    uint32_t extendedClientId() const override;
    void postGuardMsg(uint8_t msgType, CommMsgBody& body) override;
    void guardRefused() override;
    void guardGranted() override;
    void authorizeUser(const char* guardType, const char* user, const CommMsgBody& clientBody,
                       CommMsgBody& replyBody) override;

    // The pool's calls: each callback inside its catch-and-log handlers.
    void _safeProcessMessage(uint32_t msgId, const CommMsgBody& body);
    void _safeConnected();
    void _safeQualityUpdated(int quality);
    void _safeIsAlive();
    void _safeClosedOrDisconnected(int errCode, const char* errMsg);

protected:
    explicit CommServerConnection(uint32_t protocolKind);

    // Hands one message of this connection to the pool's interface at priority prio.
    void _postMsg(uint8_t type, uint8_t prio, CommMsgBody& body);
    // The three ids every message 31 begins with.
    void _composeIds(CommMsgBody& body) const;

    friend class CommServerConnectionPool;

    CommServerConnectionPool* pool = nullptr;
    std::unique_ptr<CommServerGuard> guard;
    PString server;
    PString serverObject;
    PString connType;
    int state = 0;
    uint8_t priority_ = 0;
    uint32_t thisId_ = 0;
    uint32_t peerId_ = 0;
    uint32_t sessionId_ = 0;
    bool qualityMonitored = false;
    bool inPreConnections = false;
    bool highPriorityTransit = false;
    uint8_t grantedPriority = 0;
    std::vector<PString> viaNames;
    const uint32_t protocolKind; // 0 plain, 1 extended

private:
    void _grantAtOnce();

    // The refusal the guard posted, handed to closedOrDisconnected.
    uint16_t refusalCode = 0;
    PString refusalText;
};

// The extended form: user messages in both directions are numbered and acknowledged, and those the
// client has not acknowledged are sent again when it comes back from a transit disconnect.
class CommServerConnectionEx : public CommServerConnection
{
public:
    CommServerConnectionEx();
    ~CommServerConnectionEx() override;

    void post(uint32_t msgId, CommMsgBody& body) override;

    // The pool's calls. False: the connection failed (protocol error or transit expiry) and the
    // pool deletes it.
    bool _processUserMessage(CommMsgParser& parser);
    bool processTimer();
    void _processErrors(uint16_t errCode, const char* errMsg);
    void _resendUnacknowledged();
    void _clearExtendedState();

    uint32_t getTimerPeriod() const { return numbering.timerPeriod(); }
    void setTransitTimeout(uint32_t ms) { numbering.setTransitTimeout(ms); }
    bool isTransitDisconnected() const { return numbering.inTransit(); }
    size_t resendCount() const { return numbering.keptCount(); }

private:
    friend class CommServerConnection;
    friend class CommServerConnectionPool;
    friend class CommServerConnectionExTestAccess;

    void _armTimer();
    void _sendAcknowledgement();
    void _startTransit();

    // The other side's id is the client's.
    CommExtendedNumbering numbering;
};

// Creates the connections of one connection type and names the guard factories they accept.
class CommServerConnectionFactory
{
public:
    static constexpr uint8_t defaultPriorityValue = 6;

    // The guard factory is not owned and outlives the factory.
    explicit CommServerConnectionFactory(CommServerGuardFactory& guardFactory) { guardFactories.push_back(&guardFactory); }
    virtual ~CommServerConnectionFactory() = default;
    CommServerConnectionFactory(const CommServerConnectionFactory&) = delete;
    CommServerConnectionFactory& operator=(const CommServerConnectionFactory&) = delete;

    virtual void addGuardFactory(CommServerGuardFactory& guardFactory) { guardFactories.push_back(&guardFactory); }
    virtual std::unique_ptr<CommServerConnection> createConnection() = 0;

    std::vector<CommServerGuardFactory*> guardFactories; // asked in this order
    uint8_t defaultPriority = defaultPriorityValue;
    uint8_t defaultGrantedPriority = defaultPriorityValue;
    bool acceptClientPriority = false;
};

// The server end of logical connections for one server object, on the object's interface and
// thread; no locks. It owns its connections, never its factories.
class CommServerConnectionPool
{
public:
    enum
    {
        timeModePlain = 0,
        timeModeRecording = 1, // records carry the pool's time
        timeModeReplay = 2,    // the time comes from the messages
    };
    static constexpr uint8_t refusalPriority = 6;
    static constexpr size_t replayTrailerSize = 6;
    static constexpr size_t replayTrailerMinBody = 14; // shorter bodies carry no trailer

    // inter is not owned and outlives the pool.
    explicit CommServerConnectionPool(_CommInterface& inter);
    // Deletes every connection without callbacks or messages and closes the record file.
    virtual ~CommServerConnectionPool();
    CommServerConnectionPool(const CommServerConnectionPool&) = delete;
    CommServerConnectionPool& operator=(const CommServerConnectionPool&) = delete;

    // A type already registered keeps its first factory. The factory is not owned.
    void registerFactory(const char* connType, CommServerConnectionFactory& factory);
    void unregisterFactory(const char* connType);
    // False for the physical connect and disconnect, for messages refused while not connected and
    // for types the pool does not know; true for every message it handled.
    bool _processMessage(_CommMsg& msg);
    // Closes the connection from this side and deletes it without closedOrDisconnected.
    void disconnect(CommServerConnection* conn, uint16_t errCode = 0, const char* errMsg = nullptr);

    CommServerConnection* getConnection(uint32_t thisId) const;
    // Walks the connections in table order; index is the slot of the one returned.
    CommServerConnection* firstConnection(int& index) const;
    CommServerConnection* nextConnection(int& index) const;
    int connectionCount() const { return connections.size(); }
    bool isConnected() const { return connected; }

    // Asked when no factory serves a requested type; may register one and answer true.
    virtual bool unknownConnType(const CommMsgBody& requestBody, const char* connType);

    // Recording and replay time.
    void startRecording(const char* path);
    void setTimeMode(int mode);
    void stopRecording();
    time_t currentTime() const { return now; }
    void currentSrvTime(CommSrvTime& out) const;

    // The millisecond tick count of the pool's records and of transit time-outs.
    static uint32_t tickCount();

    // The connections' calls.
    void _post(_CommMsg& msg);
    void _postTimer(_CommMsg& msg, int msec);
    // Takes the connection out of the maps at once and deletes it once the current call is over
    // (a guard or a callback may still be on the stack).
    void _delConn(CommServerConnection* conn);
    // A connection destroyed by its owner while still in the pool leaves every map.
    void _forget(CommServerConnection* conn);

private:
    CommServerConnection* _getConn(uint32_t thisId, uint32_t peerId, uint8_t type);
    CommServerConnection* _getConn(uint32_t thisId, uint32_t peerId, uint32_t sessionId, uint8_t type);
    CommServerConnection* _findForClient(uint32_t thisId, uint32_t peerId, uint8_t type, const char* msgName);
    CommServerConnection* _connAt(int& index) const;
    void _leavePreConnections(CommServerConnection* conn, const char* where);
    void _sendFatal(uint32_t peerId, uint16_t errCode, const char* errMsg);
    void _closeAndDelete(CommServerConnection* conn, int errCode, const char* errMsg);
    bool _inState(const CommServerConnection& conn, int expected, const char* msgName) const;

    void _onTimerEx(CommMsgParser& parser);
    void _onPhysicalConnect();
    void _onPhysicalDisconnect();
    void _onConnectRequest(_CommMsg& msg);
    uint32_t _installConnection(_CommMsg& msg, CommMsgParser& parser, uint32_t peerId);
    void _onReinstate(CommMsgParser& parser, uint32_t peerId);
    void _onGuardRequest(CommMsgParser& parser);
    void _onGuardAddRequest(CommMsgParser& parser);
    void _onUserMsg(_CommMsg& msg, CommMsgParser& parser);
    void _onClientDisconnect(CommMsgParser& parser);
    void _onClientError(CommMsgParser& parser);
    void _onTransitDisconnect(CommMsgParser& parser, bool highPriority);
    void _onQuality(uint8_t type, CommMsgParser& parser);

    // Recording and replay time, before the message is handled.
    void _updateTime();
    void _recordOrReplay(_CommMsg& msg);
    void _recordInt32(int32_t value);
    void _recordBytes(const void* p, size_t n);

    bool connected = false;
    _CommInterface* inter;
    std::map<std::string, CommServerConnectionFactory*> factories;
    PlibIdMap<CommServerConnection*> connections; // owns the connections
    std::map<uint32_t, CommServerConnection*> preConnections;
    std::vector<std::unique_ptr<CommServerConnection>> retired; // deleted after the current call

    PFileHandle recordFile;
    bool recordStarted = false;
    uint32_t lastRecordTicks = 0;
    int timeMode = timeModePlain;
    time_t now;
    struct tm nowLocal;
    int16_t minutesOffset = 0;
};

#endif
