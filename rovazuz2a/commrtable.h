#ifndef rovazuz2a_commrtable_h_included
#define rovazuz2a_commrtable_h_included

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "plib/pcriticalsection.h"
#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtablerules.h"
#include "rovazuz2a/commsubscr.h"
#include "rovazuz2a/commtimerthread.h"
#include "rovazuz2a/plibidmap.h"

class CommThreadManager;
class PIniFile;
struct _CommPhysicalConnection;
class CommRoutingTable;

// The routing table's timer thread: hands every due timer message to the table.
class _CommRoutingTableTimerThread : public _CommTimerThread
{
public:
    explicit _CommRoutingTableTimerThread(CommRoutingTable& table_);

protected:
    void processTimerMessage(_CommMsg& msg) override;

private:
    CommRoutingTable& table;
};

// The switchboard of the messaging library: owns every physical link record, maps the client's
// logical connections and subscriptions onto links, and runs one timer thread for everything it
// does later. Two recursive locks: the configuration lock and the table lock; when both are
// needed the configuration lock is taken first. The thread managers share the table lock.
class CommRoutingTable
{
public:
    // Physical connection states.
    enum
    {
        _StatePhysConnIdle = 0,
        _StatePhysConnAccepted = 1,
        _StatePhysConnConnecting = 2,
        _StatePhysConnOk = 3,
        _StatePhysConnReconnecting = 4,
    };

    static constexpr int trafficColumns = 30;
    static constexpr int subscrTrafficKinds = 6; // "Subscr", "Update", "From cli", "To srv", "From srv", "Srv update"
    static constexpr int connTrafficKinds = 2;   // "From cli", "To cli"
    static constexpr int timerCategories = 7;
    static constexpr int userMsgStages = 11;
    static constexpr int onlineUpdateStages = 12;

    using _PhysConn = _CommPhysicalConnection;
    struct _Conn;
    struct _SubscrKey;
    struct _SubscrLight;
    struct _Subscr;
    struct _SubscrLeaf;
    struct _SubscrLightLeaf;

    struct _ConnectAttemptItem
    {
        int64_t time; // seconds since 1970 of one failure of the location
    };

    struct _PhysConnMux
    {
        _PhysConn* phys;
        int32_t mux;
        uint32_t muxChannelId;
    };

    struct _SubscrKey
    {
        PString server;
        PString serverObject;
        PString serverChannel;
    };

    // Orders subscriptions by server, then object, then channel (strcmp).
    struct _SubscrSetCmpName
    {
        using is_transparent = void; // a bare key finds its subscription
        bool operator()(const _SubscrKey* a, const _SubscrKey* b) const;
    };

    struct _Conn
    {
        PString server;
        PString serverObject;
        PString serverChannel;
        int32_t state = 0; // 0 waiting for a route, 1 requested, 2 accepted, 3 granted, 4 guard exchange, 5 connected
        uint8_t priority = 0;
        uint32_t cliThisId = 0;
        uint32_t srvThisId = 0;
        uint32_t cliId = 0;
        uint32_t srvId = 0;
        uint32_t sessionId = 0;
        int32_t trafficIndex = -1;
        bool wantQualityUpdates = false;
        bool wantIsAlive = false;
        int32_t version = 0;
        int32_t grantValue = 0;
        CommMsgBody request; // the client's connect request, resent at every (re)connection
        _PhysConn* physCli = nullptr;
        int32_t muxCli = 0;
        uint32_t muxCliChannelId = 0;
        _PhysConn* physSrv = nullptr;
        int32_t muxSrv = 0;
        uint32_t muxSrvChannelId = 0;
        bool inPreConnectedList = false;
    };

    // What plain and light subscriptions share; state: 0 detached, 2 requested, 1 accepted,
    // 3 synchronised, 4 transit disconnect, -2 copy emptied after a failure.
    struct _SubscrState : _SubscrKey
    {
        uint32_t _subscrUniqueId = 0;
        int32_t state = 0;
        uint8_t priority = 6;
        uint32_t srvThisId = 0;
        uint32_t srvId = 0;
        bool counting = false;
        _PhysConn* physSrv = nullptr;
        int32_t muxSrv = 0;
        uint32_t muxSrvChannelId = 0;
        int32_t trafficIndex = -1;
    };

    // Where a subscriber of a plain or light subscription is reached.
    struct _SubscrLeafCommon
    {
        uint32_t cliThisId = 0;
        uint32_t cliId = 0;
        _PhysConn* physCli = nullptr;
        int32_t muxCli = 0;
        uint32_t muxCliChannelId = 0;
        int32_t count = 1; // end subscribers behind the leaf, as it last reported
    };

    struct _SubscrLight : _SubscrState
    {
        std::set<_SubscrLightLeaf*> leaves;
    };

    // A server subscription shared by its leaves; the CommSubscription part is the routing
    // table's own copy of the published tree.
    struct _Subscr : CommSubscription, _SubscrState
    {
        _Subscr() : CommSubscription(true) {}

        std::set<_SubscrLeaf*> leaves;
        bool frozen = false; // every leaf frozen and the publisher unsubscribed
        int32_t frozenCounter = 0;
        int32_t version = 0; // 1: requests toward the publisher use the extended form
        uint32_t unsubscribeTime = 0;
        bool timerPost = false;
    };

    struct _SubscrLightLeaf : _SubscrLeafCommon
    {
        _SubscrLight* subscr = nullptr;
    };

    struct _SubscrLeaf : _SubscrLeafCommon
    {
        _Subscr* subscr = nullptr;
        bool sync = false;
        int32_t frozen = 0; // 0 active, 1 frozen, 2 resume pending
        CommMsgBody request; // the subscriber's synchronisation state
        int32_t version = 0; // 1: the subscriber asked with the extended request
    };

    struct _PreConnKey
    {
        uint32_t cliId;
        int32_t muxCli;
        bool operator<(const _PreConnKey& other) const
        {
            return cliId != other.cliId ? cliId < other.cliId : muxCli < other.muxCli;
        }
    };

    // Traffic counting of the connections or subscriptions of one server object pattern.
    struct _TrafficStatistics
    {
        struct Channel
        {
            int column;
            PString channel; // pattern
        };
        PString object; // pattern: '*', '?', letter case ignored
        PString server; // pattern
        int defaultColumn = 0;
        std::vector<Channel> channels;
    };

    struct VersionEncryption
    {
        PString password;
        PString prefix;
    };

    struct _ConnectProperty
    {
        int priority = 0; // smaller is preferred
    };

    struct _PStringLess
    {
        bool operator()(const PString& a, const PString& b) const;
    };

    // The access configuration, one for the table's lifetime; read and changed under the
    // configuration lock.
    struct _Config
    {
        explicit _Config(CommRoutingTable& table);

        CommRoutingTableRules rules; // alias, route and restriction rules
        std::vector<VersionEncryption> subscrEncryption;
        std::map<PString, _ConnectProperty, _PStringLess> locationProperties;

        void addSubscrEncryption(const char* key, const char* value);
        // Reads "subscrencryption" (a present section replaces the entries), then the rule
        // sections. Malformed entries are logged and skipped.
        void load(const PIniFile& ini);
    };

    CommRoutingTable();
    // Deletes every record. The timer thread is shut down and joined first; the thread managers
    // are not owned and must have ended (isTerminated) before the table goes.
    virtual ~CommRoutingTable();
    CommRoutingTable(const CommRoutingTable&) = delete;
    CommRoutingTable& operator=(const CommRoutingTable&) = delete;

    // The lock that the thread managers share with the table.
    PCriticalSection& getTableLock() { return tableLock; }
    // Called by every thread manager's constructor; the managers stay owned by their creator.
    void registerManager(CommThreadManager* manager);
    // Called by every thread manager's destructor: a manager that goes before the table leaves it.
    void unregisterManager(CommThreadManager* manager);

    // Options: (name, value text); numbers read with atoi. An out-of-range value raises PAssert.
    void setOption(const char* name, const char* value);
    // Re-reads the table's sections of the INI file and lets every manager read its own.
    void dynamicInit(const PIniFile& ini);
    void setLocationPriority(const char* location, int priority);
    // Access rules, appended under the configuration lock and tried in the order added. An alias
    // rule names the servers that local server objects serve (redirect: the object's other name,
    // may carry $0 and $1); a not-alias rule names an exception to them; a route rule maps a
    // server name to physical addresses (name, manager and targets filled in). manager and
    // redirect may be null or empty.
    void addAlias(const char* pattern, const char* manager, const char* redirect);
    void addNotAlias(const char* pattern, const char* manager);
    void addRule(const CommRule& rule);
    // Whether a request for (server, object, channel) that came through the given source addresses
    // is served; a forward rule may replace the three names. The caller holds the configuration
    // lock. A denial counts as "Connections denied" / "Subscriptions denied".
    bool checkConnectionRestrictions(PString& server, PString& object, PString& channel,
                                     const std::vector<PString>& sources, const char* manager);
    bool checkSubscriptionRestrictions(PString& server, PString& object, PString& channel,
                                       const std::vector<PString>& sources);

    // Starts the timer thread and the managers; PSystemError "Unable to create thread".
    void start();
    // Tells the timer thread and every manager to stop; returns at once.
    void shutdown();
    bool isTerminated();
    // Forces shutdown() when it was not called; true once the timer thread and every manager
    // have ended, false after about the given seconds (at once for 0 or less).
    bool waitUntilTerminated(int seconds);
    void resetPhysConnFailures();
    // A record for a link that a manager accepted or made in-process; deleted when it closes.
    _PhysConn* createIncomingPhysConn(const char* address, CommThreadManager* manager);

    // Link events, reported by the thread managers from their own threads; each takes the table
    // lock for its whole run. A manager never reports them from inside a call the routing table
    // made to it (connect, forceDisconnect, posting, acceptCancel, acceptReinstate): such a
    // report raises PAssert and changes nothing.
    // isLocal: 0 TCP or TLS client, 0 or 1 socket read/write, 2 shared memory, 3 in-process;
    // a negative value keeps the link's old one.
    void physicalConnConnected(_PhysConn* phys, int thread, int slot, uint32_t channelId, int isLocal = -1);
    // failures: as a rule 1; negative for a failure that will not heal.
    void physicalConnFailure(_PhysConn* phys, int failures, int errCode);
    void physicalConnDisconnected(_PhysConn* phys, uint32_t errCode);
    void physicalConnReconnecting(_PhysConn* phys);
    // Every incoming link served by that thread of the manager is treated as closed. A manager
    // that reaps its ended threads from inside a call of the table (placing a new link in
    // connect) gets its links closed once the table has left that call.
    void disconnectManagerThread(CommThreadManager* manager, int thread);
    void dropThreadConnections(CommThreadManager& manager, int thread) { disconnectManagerThread(&manager, thread); }
    // Answers of a manager: kind 2 the link is alive, 3 its quality (4-byte quality in body).
    void serviceRequest(_PhysConn* phys, uint32_t kind, CommMsgBody* body);
    void setPhysicalConnectionQuality(_PhysConn* phys, int quality);
    void physicalConnIsAlive(_PhysConn* phys);

    // Every message a thread manager receives on a link; called without any routing-table lock.
    // The message's header and the first 8 bytes of its body may be rewritten and its body
    // moved on; the caller keeps the record. A failure while handling it is logged and closes
    // the link; nothing is thrown to the caller.
    void routeIncomingMessage(_PhysConn* phys, int mux, uint32_t muxChannelId, _CommMsg& msg);
    bool isServerObjectRegistered(const char* name);

    // Diagnosis on request: each holds the table lock for its whole run and writes to the log or
    // appends to the body. composeStatistics also resets the five event counters it reports.
    void dump();
    void dumpRequest(CommMsgParser& parser);
    void composePhysConnStates(CommMsgBody& body);
    void composeStatistics(CommMsgBody& body);

    // Timer messages, called on the timer thread.
    bool _processCountingTimerMessage(_CommMsg& msg);
    void _processTimerMessage(_CommMsg& msg);

    // Traffic counting set-up; the caller holds the table lock.
    void _addTrafficStatistics(std::vector<_TrafficStatistics>& list, uint32_t& columnsUsed, const char* value);
    int _findTrafficPosition(const std::vector<_TrafficStatistics>& list, const char* server, const char* object,
                             const char* channel) const;
    // The subscription name of a forward target from its two wildcard matches ([begin, end) each);
    // false when it cannot be decrypted.
    bool _internalEncryption(PString& out, const char* const* wildcardBegin, const char* const* wildcardEnd,
                             int wildcards);

    // The salt of the encrypted subscription names (a setting; only its first 8 bytes are used).
    static const char* const subscrSaltDefault;
    void setSubscrSalt(const char* salt);

    // For the reports and their tests.
    static const char* const timerCategoryNames[timerCategories];
    static const char* const userMsgStageNames[userMsgStages];
    static const char* const onlineUpdateStageNames[onlineUpdateStages];

protected:
    // Files a message for the timer thread, due after delay milliseconds; the body is moved.
    // Virtual so that a test can keep the message and fire it when it chooses.
    virtual void _postTimer(uint8_t type, CommMsgBody& body, int delay);

private:
    friend class _CommRoutingTableTimerThread;
    friend class CommRoutingTableTest;
    class _RouteFrame;
    class _Dumper;
    // Marks a call into a thread manager: a manager that reports back to the table from inside
    // it is refused (its report would change records the caller is walking).
    class _ManagerCall
    {
    public:
        explicit _ManagerCall(CommRoutingTable& table_) : table(table_) { ++table.managerCalls; }
        ~_ManagerCall() { --table.managerCalls; }
        _ManagerCall(const _ManagerCall&) = delete;
        _ManagerCall& operator=(const _ManagerCall&) = delete;

    private:
        CommRoutingTable& table;
    };

    struct _Candidate
    {
        _PhysConn* phys;
        int weight;
    };
    using _LocationSet = std::set<PString, _PStringLess>;

    // Links (the caller holds the table lock).
    _PhysConn* _findPhysConn(const char* server, const char* serverObject, const char* serverChannel,
                             const char* managerName, bool simple, int& mux, uint32_t& muxChannelId,
                             uint16_t& errCode, PString& errMsg);
    _PhysConn* _findLocalObject(const char* name, int& mux, uint32_t& muxChannelId, uint16_t& errCode,
                                PString& errMsg);
    _PhysConn* _findRoute(const char* server, const char* serverObject, const char* serverChannel,
                          const char* managerName, uint16_t& errCode, PString& errMsg);
    _PhysConn* _newOutboundPhysConn(const PString& address, const CommRuleTarget& target, const char* server,
                                    const char* serverObject, const char* serverChannel);
    void _allowedLocations(_LocationSet& allowed);
    _PhysConn* _selectPhysConn(const std::vector<_Candidate>& candidates);
    // Drops the message, logged, unless the link is up; direct: the pass-through entry, which with
    // stamps also writes the posting's six tick stamps.
    void _postToPhysConn(_PhysConn* phys, int mux, uint32_t muxChannelId, _CommMsg& msg, bool direct = false,
                         uint32_t* stamps = nullptr);
    void _postShortMsg(_PhysConn* phys, int mux, uint32_t muxChannelId, uint8_t type, uint8_t priority,
                       uint32_t id1, uint32_t id2);
    void _postToCli(_Conn* conn, _CommMsg& msg);
    void _postToSrv(_Conn* conn, _CommMsg& msg);
    // Re-addresses a received message in place for the other side and posts it there, with the
    // connection's priority unless one is given.
    void _passToCli(_Conn* conn, _CommMsg& msg, int priority = -1);
    void _passToSrv(_Conn* conn, _CommMsg& msg, int priority = -1);
    void _postConnectRequest(_Conn* conn);
    void _postConnAccepted(_Conn* conn);
    void _postCliFatalError(_Conn* conn, uint16_t errCode, const char* errMsg);
    void _reconnectConn(_Conn* conn);
    void _delConn(_Conn* conn);
    void _connectPhysConn(_PhysConn* phys);
    void _postServiceRequest(_PhysConn* phys, uint32_t kind, const CommMsgBody* body);
    void _postCliQualityUpdate(_Conn* conn, int quality);
    void _postSrvQualityUpdate(_Conn* conn, int quality);
    void _postSrvIsAlive(_Conn* conn);
    void _forceClientsDisconnect(_PhysConn* phys);
    void _recordLocationFailure(_PhysConn* phys);
    void _physicalConnClosed(_PhysConn* phys, int state);
    void _closePhysConnObjects(_PhysConn* phys, int mux);
    void _postReconnTimer(const std::vector<uint32_t>& cliThisIds);
    void _timerReconn(_CommMsg& msg);
    void _timerPhysReconnect(_CommMsg& msg);
    // Raises PAssert when a manager reports to the table from inside a call the table made to it.
    void _checkNoManagerCall() const;
    // Closes the links of the manager threads that ended during a call into a manager.
    void _dropPendingThreads();

    // Logical connections (the caller holds the table lock).
    _Conn* _getSrvConn(int mux, _PhysConn* phys, uint32_t srvThisId, uint8_t type);
    _Conn* _getSrvConnChecked(int mux, _PhysConn* phys, uint32_t srvThisId, uint32_t peerId, uint8_t type);
    _Conn* _getSrvConnSessionChecked(int mux, _PhysConn* phys, uint32_t srvThisId, uint32_t peerId,
                                     uint32_t sessionId, uint8_t type);
    _Conn* _getCliConn(int mux, _PhysConn* phys, uint32_t cliThisId, uint8_t type);
    _Conn* _getCliConnChecked(int mux, _PhysConn* phys, uint32_t cliThisId, uint32_t peerId, uint8_t type);
    _Conn* _getCliConnSessionChecked(int mux, _PhysConn* phys, uint32_t cliThisId, uint32_t peerId,
                                     uint32_t sessionId, uint8_t type);
    _Conn* _createConn(const char* server, const char* serverObject, _PhysConn* physCli, int muxCli,
                       uint32_t muxCliChannelId, uint32_t cliId, CommMsgBody& request, _PhysConn* physSrv,
                       int muxSrv, uint32_t muxSrvChannelId, const char* serverChannel, int version,
                       int32_t grantValue, uint8_t priority);
    _Conn* _findPreConn(uint32_t cliId, _PhysConn* phys, int muxCli);
    void _removePreConn(_Conn* conn, const char* format);
    // The ids that lead a logical connection's message: the receiver's id for the connection, the sender's, and
    // the session where the message carries one.
    struct _ConnIds
    {
        _ConnIds(CommMsgParser& parser, bool withSession);
        uint32_t thisId = 0;
        uint32_t peerId = 0;
        uint32_t sessionId = 0;
    };
    // Which side sent a message and how much of it must match the connection it names.
    enum class _ConnMatch
    {
        Srv,
        SrvPeer,
        SrvSession,
        CliPeer,
        CliSession
    };
    static constexpr int _anyConnState = -1;
    // Takes the frame's locks and finds the connection the ids name, in the given state; nullptr once the reason
    // is logged. The first form parses the ids, with the session where the match checks it.
    _Conn* _lockConn(_RouteFrame& f, _ConnMatch match, int state);
    _Conn* _lockConn(_RouteFrame& f, const _ConnIds& ids, _ConnMatch match, int state);
    // A server's grant in reply to the request (or a reinstatement): false once an out-of-turn grant is logged.
    bool _grantAccepted(_Conn* conn, uint8_t type, const _ConnIds& ids, uint8_t priority);

    // The dispatcher's handlers, one per message type.
    struct _RouteRow;
    static const _RouteRow _routeRows[];
    static const _RouteRow* _findRouteRow(uint8_t type);
    void _routeError(_PhysConn* phys, uint8_t type, std::exception_ptr error);
    void _onRegisterServerObject(_RouteFrame& f);
    void _onUnregisterServerObject(_RouteFrame& f);
    void _onConnectRequest(_RouteFrame& f);
    void _onRequestAccepted(_RouteFrame& f);
    void _onRequestGranted(_RouteFrame& f);
    void _onGuardRequest(_RouteFrame& f);
    void _onGuardAddResponse(_RouteFrame& f);
    void _onGuardAddRequest(_RouteFrame& f);
    void _onGuardGranted(_RouteFrame& f);
    void _onClientUserMsg(_RouteFrame& f);
    void _onServerUserMsg(_RouteFrame& f);
    void _onClientDisconnect(_RouteFrame& f);
    void _onServerDisconnect(_RouteFrame& f);
    void _onClientError(_RouteFrame& f);
    void _onServerError(_RouteFrame& f);
    void _onQualityCliSubscr(_RouteFrame& f);
    void _onQualitySrvSubscr(_RouteFrame& f);
    void _onSrvReqIsAlive(_RouteFrame& f);
    void _subscribeQuality(_Conn* conn, _CommMsg& msg, bool clientAsks);
    void _onQualityToCli(_RouteFrame& f);
    void _onQualityToSrv(_RouteFrame& f);
    void _grantPriority(_Conn* conn, uint8_t type, uint8_t priority, bool renewAcceptance);
    void _countConnTraffic(_Conn* conn, int kind, size_t bytes);
    void _connectRequestFailed(_RouteFrame& f, uint32_t cliId, const PString* names, uint16_t errCode,
                               const char* errMsg);

    // Subscriptions (the caller holds the table lock).
    enum _RequestKind
    {
        _requestPlain,
        _requestEx,
        _requestLight,
    };
    void _onSubscrRequest(_RouteFrame& f);
    void _onSubscrRequestEx(_RouteFrame& f);
    void _onSubscrLightRequest(_RouteFrame& f);
    void _subscrRequest(_RouteFrame& f, _RequestKind kind);
    void _subscrRequestLocked(_RouteFrame& f, _RequestKind kind, uint32_t cliId, const PString* names, bool local,
                              CommMsgBody& state, bool& found);
    bool _matchesAlias(const char* server);
    _Subscr* _getSrvSubscr(uint32_t srvThisId, _PhysConn* phys, int mux, uint8_t type);
    // The peer check of a publisher's message, logged when it fails; zeroPasses: a peerId of 0
    // is not compared.
    static bool _srvPeerMatches(const _SubscrState* s, uint8_t type, uint32_t srvThisId, uint32_t peerId,
                                bool zeroPasses);
    _Subscr* _getSrvSubscrChecked(uint32_t srvThisId, _PhysConn* phys, int mux, uint8_t type, uint32_t peerId);
    _SubscrLeaf* _getSubscrLeaf(uint32_t cliThisId, _PhysConn* phys, int mux, uint8_t type);
    _SubscrLeaf* _getSubscrLeafChecked(uint32_t cliThisId, _PhysConn* phys, int mux, uint8_t type, uint32_t peerId);
    _SubscrLeaf* _findSubscrLeafByCliId(uint32_t cliId, _PhysConn* phys, int mux);
    _SubscrLight* _getSrvSubscrLight(uint32_t srvThisId, _PhysConn* phys, int mux, uint8_t type);
    _SubscrLight* _getSrvSubscrLightChecked(uint32_t srvThisId, _PhysConn* phys, int mux, uint8_t type,
                                            uint32_t peerId);
    _SubscrLightLeaf* _getSubscrLightLeaf(uint32_t cliThisId, _PhysConn* phys, int mux, uint8_t type);
    _SubscrLightLeaf* _getSubscrLightLeafChecked(uint32_t cliThisId, _PhysConn* phys, int mux, uint8_t type,
                                                 uint32_t peerId);
    _SubscrLightLeaf* _findSubscrLightLeafByCliId(uint32_t cliId, _PhysConn* phys, int mux);
    // A leaf found by the subscriber's id when it sent thisId 0, else by thisId with the peer check;
    // logs "Unable to find subscr for <what> ..." when the first finds nothing.
    _SubscrLeaf* _findLeafForMsg(_RouteFrame& f, uint32_t thisId, uint32_t peerId, const char* what);
    _SubscrLightLeaf* _findLightLeafForMsg(_RouteFrame& f, uint32_t thisId, uint32_t peerId, const char* what);

    _Subscr* _createSubscr(const char* server, const char* serverObject, const char* serverChannel, _PhysConn* phys,
                           int mux, uint32_t muxChannelId);
    _SubscrLeaf* _createSubscrLeaf(_Subscr* subscr, _PhysConn* phys, int mux, uint32_t muxChannelId, uint32_t cliId,
                                   CommMsgBody& request, int version);
    _SubscrLight* _createSubscrLight(const char* server, const char* serverObject, const char* serverChannel,
                                     _PhysConn* phys, int mux, uint32_t muxChannelId);
    _SubscrLightLeaf* _createSubscrLightLeaf(_SubscrLight* subscr, _PhysConn* phys, int mux, uint32_t muxChannelId,
                                             uint32_t cliId);
    void _initSubscrState(_SubscrState* s, const char* server, const char* serverObject, const char* serverChannel);
    void _initLeaf(_SubscrLeafCommon* leaf, _PhysConn* phys, int mux, uint32_t muxChannelId, uint32_t cliId);
    // Enters the subscription on the link and, by the link's state, connects it, waits for it or
    // sends the request.
    void _attachSubscr(_SubscrState* s, bool light, _PhysConn* phys, int mux, uint32_t muxChannelId);
    void _postSubscrRequest(_Subscr* subscr);
    void _postSubscrLightRequest(_SubscrLight* subscr);
    void _postSubscrAccepted(_SubscrLeaf* leaf);
    void _postSubscrAccepted(_SubscrLightLeaf* leaf);
    void _processDelayedRequest(_SubscrLeaf* leaf);
    void _sendLightResponse(_SubscrLightLeaf* leaf);

    // Posting for subscriptions: to a leaf (ordinary entry unless direct), a shared body with the
    // leaf's ids patched in, a short message of the two ids, a fatal error, and to the publisher.
    void _postToLeaf(const _SubscrLeafCommon* leaf, _CommMsg& msg, bool direct = false, uint32_t* stamps = nullptr);
    void _postSharedToLeaf(const _SubscrLeafCommon* leaf, uint8_t type, uint8_t priority, const CommMsgBody& shared,
                           bool direct, uint32_t* stageTicks = nullptr);
    void _postLeafShort(const _SubscrLeafCommon* leaf, uint8_t type, uint8_t priority);
    void _postLeafFatalError(const _SubscrLeafCommon* leaf, uint8_t type, uint8_t priority, uint16_t errCode,
                             const char* errMsg);
    void _postToSrvSubscr(const _SubscrState* s, _CommMsg& msg, bool direct = false);
    // Every active leaf (syncedOnly: every synchronised one) gets the body, shared, straight into
    // its thread's queue; stageTicks receives the fan-out's stage times.
    void _postToSubscrLeafs(_Subscr* subscr, uint8_t type, CommMsgBody& body, uint32_t* stageTicks = nullptr,
                            bool syncedOnly = false);
    void _postToSubscrLightLeafs(_SubscrLight* subscr, uint8_t type, CommMsgBody& body);
    void _postToAllLeafs(_Subscr* subscr, uint8_t type, CommMsgBody& body);
    void _postToAllLeafs(_SubscrLight* subscr, uint8_t type, CommMsgBody& body);
    // kind: an index of the subscription traffic kinds ("Subscr" ... "Srv update").
    void _countSubscrTraffic(const _SubscrState* s, int kind, size_t bytes, uint32_t number = 1);

    void _onSubscrAccepted(_RouteFrame& f);
    void _onSubscrResponse(_RouteFrame& f);
    void _onSubscrOnlineUpdate(_RouteFrame& f);
    void _onSubscrTransitDisconnect(_RouteFrame& f);
    void _onSubscrResync(_RouteFrame& f);
    // The common start of the responses: state 2 takes the peer id; false (logged) when the
    // message must be dropped. risen tells whether the priority was raised.
    bool _takeResponse(_Subscr* subscr, uint8_t type, uint32_t thisId, uint32_t peerId, uint8_t priority,
                       bool& risen);
    // Applies a response or resync to the copy; a failure empties it (state -2) and is rethrown.
    void _applySyncResponse(_Subscr* subscr, CommMsgParser& parser);
    // Answers every leaf after the copy took the publisher's answer: synchronised leaves get the
    // shared resync, the others their own answer from the copy.
    void _fanOutResponse(_Subscr* subscr, const CommMsgBody& resync, size_t countedSize, bool risen);
    void _copyBroken(_Subscr* subscr);
    // A leaf could not be answered: logged, and its link closed by its manager.
    void _leafAnswerFailed(const _SubscrLeafCommon* leaf);
    // The text of the exception being handled (call inside a catch).
    static PString _currentErrorText();

    // Subscription traffic kinds, the rows of the traffic counters.
    enum
    {
        _trafficSubscr,
        _trafficUpdate,
        _trafficFromCli,
        _trafficToSrv,
        _trafficFromSrv,
        _trafficSrvUpdate,
    };

    // Teardown and recovery.
    void _onSubscrUnsubscribe(_RouteFrame& f);
    void _onSubscrFatalError(_RouteFrame& f);
    void _scheduleUnsubscribe(_Subscr* subscr);
    void _postDelSubscrTimer(_Subscr* subscr, int delay);
    // Arms the delayed unsubscribe when the subscription has no active leaf left.
    void _checkActiveLeaves(_Subscr* subscr);
    void _detachSubscr(_Subscr* subscr);
    void _delSubscrLeaf(_SubscrLeaf* leaf);
    void _delSubscr(_Subscr* subscr);
    void _resubscribe(_Subscr* subscr);
    void _resubscribeLight(_SubscrLight* subscr);
    // Both kinds: a new route, or every leaf told why there is none and the subscription deleted.
    void _resubscribeState(_SubscrState* s, bool light);
    void _postResubscrTimer(uint8_t type, const std::vector<_SubscrState*>& list);
    void _timerDelSubscr(_CommMsg& msg);
    void _timerResubscr(_CommMsg& msg);
    void _timerResubscrLight(_CommMsg& msg);
    void _timerResubscrList(_CommMsg& msg, bool light);
    // The link (or one mux of it) closed: its subscriptions are detached or ended, its leaves deleted.
    void _closePhysConnSubscrs(_PhysConn* phys, int mux);
    // The link failed: the subscriptions waiting on it are listed for a new route.
    void _failPhysConnSubscrs(_PhysConn* phys);
    void _delSubscrLightLeaf(_SubscrLightLeaf* leaf);
    void _delSubscrLight(_SubscrLight* subscr);
    void _unsubscribeLight(_SubscrLight* subscr);

    // Freezing and counting.
    void _onSubscrFreeze(_RouteFrame& f);
    void _onSubscrDefrost(_RouteFrame& f);
    void _freezeLeaf(_SubscrLeaf* leaf);
    void _defrostLeaf(_SubscrLeaf* leaf, CommMsgBody& state);
    void _onSubscrCountRequest(_RouteFrame& f);
    void _onSubscrCountUpdate(_RouteFrame& f);
    void _onSubscrLightCountRequest(_RouteFrame& f);
    void _onSubscrLightCountUpdate(_RouteFrame& f);
    void _countRequest(_RouteFrame& f, bool light);
    void _countUpdate(_RouteFrame& f, bool light);
    void _startCounting(_SubscrState* s, bool light, CommMsgBody& body);
    void _stopCounting(_SubscrState* s, bool light, CommMsgBody& body);
    void _postCountRequestToLeafs(_SubscrState* s, bool light, CommMsgBody& body);
    void _sendCountUpdate(_SubscrState* s, bool light);
    void _postCountingTimer(const _SubscrState* s, bool light);
    void _timerSubscrCounting(_CommMsg& msg);
    void _timerSubscrLightCounting(_CommMsg& msg);
    void _timerCounting(_CommMsg& msg, bool light);
    static void _leafsOf(_SubscrState* s, bool light, std::vector<_SubscrLeafCommon*>& out);

    // Extended requests.
    void _onSubscrRequestExPhase2(_RouteFrame& f);
    void _onSubscrResponseEx(_RouteFrame& f);
    void _fallBackToPlainRequest(_Subscr* subscr);

    // Light subscriptions.
    void _onSubscrLightAccepted(_RouteFrame& f);
    void _onSubscrLightResponse(_RouteFrame& f);
    void _onSubscrLightOnlineUpdate(_RouteFrame& f);
    void _onSubscrLightUnsubscribe(_RouteFrame& f);
    void _onSubscrLightFatalError(_RouteFrame& f);
    void _onSubscrLightTransitDisconnect(_RouteFrame& f);
    // Parses the ids of a publisher's message, locks, and finds the light subscription with the
    // peer check unless the peer id is 0.
    _SubscrLight* _lightForPublisherMsg(_RouteFrame& f);

    struct _OptionRow;
    static const _OptionRow _optionRows[];
    static const _OptionRow* _findOption(const char* name);

    struct _TimerKindRow
    {
        uint8_t type;
        int category;
        void (CommRoutingTable::*handler)(_CommMsg& msg);
    };
    static const _TimerKindRow _timerKinds[];
    static const _TimerKindRow* _findTimerKind(uint8_t type);

    void _timerError(uint8_t type, std::exception_ptr error);
    void _timerDone(uint8_t type, const _TimerKindRow* kind, uint32_t t0, uint32_t t1);
    void _performanceSwitch(bool on);
    void _clearPerformanceCounters();
    // Logs "Manager %s :" for every manager and returns the highest load they report.
    uint32_t _managersLoad();
    void _postPerformanceTimer();
    void _performanceReport(_CommMsg& msg);
    void _trafficReport(_CommMsg& msg);
    void _setTrafficName(PString* names, const char* value);
    // Runs one step of dynamicInit; an error is logged and the next step still runs.
    void _dynamicInitStep(const char* what, const std::function<void()>& step);

    uint32_t randomState;
    uint32_t lastUniqueId = 0;
    std::map<PString, std::deque<_ConnectAttemptItem>, _PStringLess> locationAttempts;

    bool trafficprintlast = false;
    std::vector<_TrafficStatistics> subscrTrafficEntries;
    std::vector<_TrafficStatistics> connTrafficEntries;
    PString subscrColumnNames[trafficColumns];
    PString connColumnNames[trafficColumns];
    uint32_t subscrTrafficBytes[subscrTrafficKinds][trafficColumns] = {};
    uint32_t connTrafficBytes[connTrafficKinds][trafficColumns] = {};
    uint32_t subscrTrafficNumbers[subscrTrafficKinds][trafficColumns] = {};
    uint32_t connTrafficNumbers[connTrafficKinds][trafficColumns] = {};
    uint32_t subscrColumnsUsed = 0;
    uint32_t connColumnsUsed = 0;

    uint32_t typeTicks[256] = {};
    uint32_t typeTicksAfterLock[256] = {};
    uint32_t typeNumber[256] = {};
    uint32_t timerTicks[timerCategories] = {};
    uint32_t timerTicksAfterLock[timerCategories] = {};
    uint32_t timerNumber[timerCategories] = {};
    uint32_t userMsgStageTicks[userMsgStages] = {};
    uint32_t onlineUpdateStageTicks[onlineUpdateStages] = {};

    uint32_t totalTicksAfterLock = 0;
    uint32_t totalMessages = 0;
    uint32_t maxManagerLoad = 0;
    uint32_t timeouts = 0;             // "Timeouts"
    uint32_t delays = 0;               // "Delays"
    uint32_t disconnects = 0;          // "Disconnects"
    uint32_t connectionsDenied = 0;    // "Connections denied"
    uint32_t subscriptionsDenied = 0;  // "Subscriptions denied"

    bool sendnewsubscription = false;
    bool acceptnewsubscription = false;
    int32_t percentofdeleteditems = 0;

    _Config config;
    _Config* configInUse = &config;
    PString subscrSalt;

    bool performanceCounting = false;
    PCriticalSection tableLock;
    PCriticalSection configLock;
    bool shutDown = false;
    int managerCalls = 0; // calls into a thread manager in progress (under the table lock)
    std::vector<std::pair<CommThreadManager*, int>> pendingThreadDrops;

    PlibIdMap<_Conn*> cliConns;
    PlibIdMap<_Conn*> srvConns;
    PlibIdMap<_SubscrLeaf*> subscrLeaves;
    PlibIdMap<_Subscr*> srvSubscrs;
    std::set<_Subscr*, _SubscrSetCmpName> _SubscrSetByName;
    PlibIdMap<_SubscrLightLeaf*> subscrLightLeaves;
    PlibIdMap<_SubscrLight*> srvSubscrsLight;
    std::set<_SubscrLight*, _SubscrSetCmpName> _SubscrLightSetByName;
    std::map<PString, _PhysConn*, _PStringLess> outboundPhysConns;
    std::map<PString, _PhysConnMux, _PStringLess> serverObjects;
    std::set<_PhysConn*> incomingPhysConns;
    std::set<_PhysConn*> objectPhysConns; // local links taken out of the incoming ones by a registration
    std::vector<CommThreadManager*> managers;
    std::unique_ptr<_CommRoutingTableTimerThread> timerThread;

    int32_t reconntimeout = 1000;
    int32_t subcrexpire = 5000;
    int32_t maxfailures = 0;
    int32_t failurestimeout = 0;
    int32_t counttimer = 10000;
    int32_t performancetimer = 60000;
    int32_t traffictimer = 60000;
    int32_t locationattempts = 0;
    int32_t locationfailureexpired = 1800;
    bool exitonfatalerror = false;
};

// One physical link, owned by the routing table. An outbound record lives until the table is
// destroyed; an incoming one until its link closes.
struct _CommPhysicalConnection
{
    PString address;
    CommThreadManager* manager = nullptr;
    int32_t thread = -1;
    int32_t slot = -1;
    uint32_t channelId = 0;
    bool inbound = false;
    int32_t failures = 0;
    int32_t lastErrCode = 0;
    uint32_t firstFailureTime = 0;
    int32_t failureState = 0; // 0 none, 1 failing since firstFailureTime, -1 ignored by the route search
    int32_t state = CommRoutingTable::_StatePhysConnIdle;
    int32_t isLocal = 0; // 0 remote, 1 marked local, 2 shared memory, 3 in-process
    int32_t quality = -1;
    bool qualityRequired = false;
    std::set<CommRoutingTable::_Conn*> cliConns;
    std::set<CommRoutingTable::_Conn*> srvConns;
    std::map<CommRoutingTable::_PreConnKey, CommRoutingTable::_Conn*> cliPreConns;
    std::set<CommRoutingTable::_Subscr*> cliSubscrs;
    std::set<CommRoutingTable::_SubscrLight*> cliSubscrsLight;
    std::set<CommRoutingTable::_SubscrLeaf*> srvSubscrs;
    std::set<CommRoutingTable::_SubscrLightLeaf*> srvSubscrsLight;
    PString location;
    PString pseudo[3]; // server, object and channel of the request that created the record
    uint32_t tableSubscrs = 0;
    uint32_t lastSubscr = 0;
    uint32_t created = 0;
};

#endif
