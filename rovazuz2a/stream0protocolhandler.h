#ifndef rovazuz2a_stream0protocolhandler_h_included
#define rovazuz2a_stream0protocolhandler_h_included

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "plib/pstring.h"
#include "rovazuz2a/commcommunicator.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsslbiocommunicator.h"

class CommMsgBody;
class CommPikeStream;
class CommRoutingTable;
class PCriticalSection;
class PLogFile;
struct _CommPhysicalConnection;

// The "CommTCP0" stream protocol of one physical connection: the handshake that negotiates
// protocol, block size, compression, keep-alives, multiplexing and stream encryption; messages cut
// into blocks of 16 priority levels and reassembled on the other side; keep-alives, connection
// quality, receive limits and statistics.
//
// Owned and driven by the one thread that owns the connection; nothing is locked. The handler owns
// the compressed and complete communicator layers over the link it is given. Every failure is a
// PInternalError thrown out of the call that met it; the driving thread then closes the connection
// and calls uninit.
//
// Driving order: set the configuration, init(isServer); after init and after every asyncReadOk /
// asyncWriteOk check isConnected(); once it turns true report the link, serviceCall(4, ...) and
// startRead(); then _writeMsg / _storeMsg + _flushMsg for outgoing messages, asyncReadOk /
// asyncWriteOk on the link's events, and printStatistics + keepAlive_new about once a second.
class Stream0ProtocolHandlerBase
{
public:
    // Service call ids.
    enum
    {
        _SERVICE_REQUEST_FORCE_KEEP_ALIVE = 1,
        _SERVICE_REQUEST_TIMER = 2,
        _SERVICE_REQUEST_QUALITY = 3,
        _SERVICE_REQUEST_CONNECTING = 4,
        _SERVICE_REQUEST_QUEUE_STATISTICS = 11,
    };

    static constexpr uint32_t defaultFrameSize = 64000;
    static constexpr uint32_t defaultLargeFrameSize = 512000;
    static constexpr uint8_t maximumProtocolSupported = 5;
    static constexpr uint8_t defaultMinimumProtocol = 3;
    static constexpr uint8_t defaultProtocol = 3;
    static constexpr uint32_t defaultCompression = 14;
    // Largest message accepted from the peer, whatever size it declares; bodies grow with the
    // blocks that arrive, up to this.
    static constexpr uint64_t defaultIncomingMessageCap = 256u * 1024 * 1024;
    static constexpr int keepAliveHistorySize = 60;

    // link, routing table and log are not owned and must outlive the handler. phys may be null
    // until setPhysConn; logFile (with its mutex) may be null: then the handler's own lines are not
    // written.
    Stream0ProtocolHandlerBase(_CommVirtualCommunicator& link, CommRoutingTable* routingTable,
                               _CommPhysicalConnection* phys, PLogFile* logFile = nullptr,
                               PCriticalSection* logMutex = nullptr);
    virtual ~Stream0ProtocolHandlerBase();
    Stream0ProtocolHandlerBase(const Stream0ProtocolHandlerBase&) = delete;
    Stream0ProtocolHandlerBase& operator=(const Stream0ProtocolHandlerBase&) = delete;

    // Configuration, before init; it survives init and uninit. Values out of range are ignored
    // (the field keeps its value) and the setter returns false.
    void setPhysConn(_CommPhysicalConnection* phys_) { phys = phys_; }
    void setLog(PLogFile* logFile_, PCriticalSection* logMutex_);
    bool setFrameSize(uint32_t size);      // 1 to 65535: offered with protocols 3 and 4
    bool setLargeFrameSize(uint32_t size); // 1 to 2147483647: offered with protocol 5
    bool setMinimumProtocol(uint8_t protocol_);  // 3 to 5
    bool setProtocol(uint8_t protocol_);         // minimum protocol to 5: proposed in the client role
    bool setCompression(uint32_t compression_);  // 0, 14 or 15
    void setKeepAlive(uint32_t intervalMs, uint32_t timeoutMs, bool strictTimeout = false);
    void setKeepAliveAllowance(uint32_t ms) { keepAliveAllowance = ms; }
    void setMultiplexing(bool on) { muxConfigured = on; }
    void setClientEncryption(bool on) { clientEncryption = on; }
    // Grants stream encryption in the server role with the key of five 32-bit words each, least
    // significant first.
    void setServerEncryption(const uint32_t* modulus, const uint32_t* privateExponent);
    // Server role, protocols 4 and 5: proposals outside these bounds, or whose encryption or
    // compression differ from this end's, are violations; with graceCount 0 they refuse the
    // handshake, else the connection is cut after a random number of blocks. init clears the flag
    // and the bounds (the grace count stays): set it after init, before the proposal arrives.
    void setStrictEnforcement(uint32_t minBlock, uint32_t maxBlock, uint32_t graceCount);
    // Limits on what is received. 0: no limit. debug: an oversized message is only logged.
    void setMaxMessageSize(uint32_t bytes, bool debug = false);
    // Blocks per period; either 0: no limit. debug: an exceeded rate is only logged.
    void setMaxMessageRate(uint32_t blocks, uint32_t periodMs, bool debug = true);
    bool setIncomingMessageCap(uint64_t bytes); // above 0

    uint8_t getMinimumProtocol() const { return minProtocol; }
    uint8_t getMaximumProtocol() const { return maximumProtocolSupported; }
    uint8_t getConfiguredProtocol() const { return configuredProtocol; }

    // Prepares a new connection and starts the handshake (a TLS link first finishes its own).
    // Resets the communicator layers. PInternalError "Initialized" when already initialised.
    void init(bool isServer);
    // The connection is closed: not initialised any more, the stream cipher deleted.
    void uninit();
    bool isInitialized() const { return initialized; }
    bool isConnected() const { return connected; }
    bool isServer() const { return serverRole; }

    // The values in use once connected.
    uint8_t getProtocol() const { return protocol; }
    uint32_t getBlockSize() const { return blockSize; }
    uint32_t getCompression() const { return compression; }
    bool isEncrypted() const { return encryption; }
    bool isMultiplexed() const { return muxEnabled; }

    // Messages. The message's body is taken over (the message is left empty). The two routing
    // fields travel with a multiplexed connection only.
    void _writeMsg(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg);
    // Only queues; a later _flushMsg writes.
    void _storeMsg(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg);
    void _flushMsg();
    // Once, when the handshake is complete: starts reading blocks.
    void startRead();
    // The link reported a completed read / write.
    void asyncReadOk();
    void asyncWriteOk();

    // Once a second while connected: false when the keep-alive has expired (the thread closes);
    // late gets the milliseconds by which the link is behind.
    bool keepAlive_new(uint32_t& late);
    // Once a second: the statistics line once a minute (a client with keep-alives only forced).
    void printStatistics(bool force);
    // Service calls of the driving thread (ids above). Unknown ids do nothing and return true.
    bool serviceCall(int id, CommMsgBody* body);

    // Messages waiting in the outgoing queue, and how long the message last taken from it waited.
    uint32_t getQueueSize() const { return uint32_t(queue.size()); }
    uint32_t getTimeInQueue() const { return timeInQueue; }
    void resetTimeInQueue() { timeInQueue = 0; }

    // Figures of the driving thread's closing line.
    uint32_t getInitTime() const { return initTime; }
    uint32_t getSlowCount() const { return slowCount; }
    uint32_t getKeepAliveInterval() const { return keepAliveInterval; }
    uint32_t getKeepAliveTimeout() const { return keepAliveTimeout; }
    uint32_t getLastRoundTrip() const { return lastRoundTrip; }
    uint32_t getAverageRoundTrip() const { return averageRoundTrip; }
    int getHistoryIndex() const { return historyLast; } // -1 when no request is unanswered
    int getQuality() const { return quality; }          // 0 to 10000

    // One line in the connection's log: the thread id, the log prefix, the text.
    void _log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The handshake's scrambler: a linear congruential generator both ends share.
    static constexpr uint32_t scramblerMultiplier = 1664525;
    static constexpr uint32_t scramblerIncrement = 1013904223;
    // Steps the scrambler and returns its next byte.
    static uint8_t nextScramblerByte(uint32_t& state);
    // The handshake messages' check value of n bytes (n even).
    static uint32_t checkValue(const uint8_t* bytes, size_t n);
    // Smallest block that holds a block header, the message-size field and a data header with
    // multiplexing and one body byte, or a keep-alive: smaller ones are refused in the handshake.
    static constexpr uint32_t minimumBlockSize = 20;
    static constexpr uint32_t maximumLargeBlockSize = 2147483647;

protected:
    // Advances a TLS link's handshake; true once done, with the checksum of the client's handshake
    // bytes. A plain link is done at once with checksum 0.
    virtual bool _linkHandshake(uint32_t& checksum) = 0;
    // Where whole messages and the link's service reports go: the routing table.
    virtual void _deliver(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg);
    virtual void _serviceRequest(uint32_t type, CommMsgBody* body);

private:
    static constexpr uint32_t keepAlivePacketBytes = 6;

    struct WriteSlot
    {
        _CommMsg msg;
        int32_t progress = -1; // -1 idle, 0 waiting for its first block, n body bytes written
    };
    struct ReadSlot
    {
        _CommMsg msg;
        uint64_t declaredSize = 0; // 0: no message in progress
    };

    void _event(_CommCompletion (_CommVirtualCommunicator::*linkCompletion)());
    void _checkReady() const;

    // Handshake.
    static bool _validCompression(uint32_t value);
    bool _validBlockSize(uint32_t size, uint32_t limit) const;
    void _setProtocol(uint8_t protocol_);
    void _initNegotiation();
    [[noreturn]] void _invalidState() const;
    void _startHandshake();
    void _handshakeIo(bool write, size_t n);
    void _handshakeCompleted(bool write);
    void _clientStep(bool write);
    void _serverStep(bool write);
    void _composeProposal();
    void _parseProposal();
    void _enforceStrict(uint32_t proposedBlock, uint32_t proposedCompression, bool proposedEncryption);
    void _composeAnswer();
    void _parseAnswer();
    void _composeKeyBlock();
    void _startCompression();
    void _setConnected();
    void _scramble(uint8_t* bytes, size_t n);
    void _scramblerBytes(uint8_t* out, size_t n);

    // Blocks.
    void _resetBlocks();
    uint32_t _dataHeaderSize() const;
    uint8_t* _reserveBlock(uint32_t& n, int kind, bool first, bool& last);
    bool _writeFirstBlock(int level);
    bool _writeNextBlock(int level);
    bool _beginMsg(_CommMsg& msg);
    void _takeFront(_CommMsg& msg);
    bool _frontSlotIdle();
    void _checkPriority(const _CommMsg& msg) const;
    void _beginLoop(_CommMsg& first);
    void _startWriteIfIdle();
    bool _writeBuffered();
    void _fillWriteBuffer();
    void _refillPass();
    bool _refill();
    void _writeCompleted();
    bool _writeRaw(const uint8_t* bytes, uint32_t n);
    void _rawWrittenAtOnce();
    bool _readBytes(uint32_t at, uint32_t n);
    void _readCompleted();
    void _parseBlock(uint32_t length);
    void _parseData(const uint8_t* p, const uint8_t* end, uint8_t flags, uint64_t msgSize);

    // Keep-alive, limits, service calls.
    void _resetKeepAlive();
    uint32_t _newRequest(uint8_t* packet, uint32_t now);
    void _recordRequest(uint32_t now);
    void _sendRaw(const uint8_t* packet);
    void _writeDueRequest(const char* historyExceededFormat);
    void _keepAliveReceived(const uint8_t* packet);
    void _reportQuality(int value);
    void _forceKeepAlive();
    void _connecting(CommMsgBody* body);
    void _checkSizeLimit(uint64_t msgSize);
    void _checkRateLimit();
    [[noreturn]] static void _throwFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
    void _noteRead();
    void _noteWrite();

    // Wiring.
    _CommVirtualCommunicator& link;
    _CommCompressedCommunicator compressed;
    _CommCompleteCommunicator complete;
    CommRoutingTable* routingTable;
    _CommPhysicalConnection* phys;
    PLogFile* logFile = nullptr;
    PCriticalSection* logMutex = nullptr;
    PString logPrefix;

    // Configuration.
    uint32_t frameSize = defaultFrameSize;
    uint32_t largeFrameSize = defaultLargeFrameSize;
    uint8_t minProtocol = defaultMinimumProtocol;
    uint8_t configuredProtocol = defaultProtocol;
    uint32_t configuredCompression = defaultCompression;
    uint32_t configuredKeepAliveInterval = 0;
    uint32_t configuredKeepAliveTimeout = 0;
    bool strictKeepAliveTimeout = false;
    uint32_t keepAliveAllowance = 0;
    bool muxConfigured = false;
    bool clientEncryption = false;
    bool serverEncryption = false;
    uint32_t serverModulus[5] = {};
    uint32_t serverExponent[5] = {};
    bool strictFlag = false;
    uint32_t strictMinBlock = 0;
    uint32_t strictMaxBlock = 0;
    uint32_t strictGrace = 0;
    uint32_t maxMessageSize = 0;
    bool messageSizeDebug = false;
    uint32_t maxMessageRate = 0;
    uint32_t messageRatePeriod = 0;
    bool messageRateDebug = true;
    uint64_t incomingCap = defaultIncomingMessageCap;

    // Negotiation.
    bool initialized = false;
    bool serverRole = false;
    bool connected = false;
    uint8_t protocol = 0;
    uint32_t blockSize = 0;
    uint32_t offeredBlockSize = 0;
    bool muxEnabled = false;
    uint32_t headerSize = 3;
    uint32_t compression = 0;
    bool encryption = false;
    uint32_t sslChecksum = 0;
    uint32_t ownKeyPart = 0;
    uint32_t peerKeyPart = 0;
    uint32_t peerModulus[5] = {};
    uint8_t peerMinProtocol = 0;
    uint32_t scrambler = 0;
    int handshakeState = 0;
    uint8_t handshakeBuf[52] = {};
    std::unique_ptr<CommPikeStream> cipher;

    // Write side.
    CommMsgPriorityQueue<_CommTimedMsg> queue;
    WriteSlot writeSlots[_CommMsg::numPriorities];
    std::unique_ptr<uint8_t[]> writeBuf;
    uint32_t writeBufSize = 0;
    uint32_t writeStart = 0;
    uint32_t writeEnd = 0;
    uint32_t writeInFlight = 0; // 0: no write in flight
    uint32_t timeInQueue = 0;

    // Read side.
    std::unique_ptr<uint8_t[]> readBuf;
    uint32_t readBufSize = 0;
    int readPhase = 0;
    uint32_t readBlockLength = 0;
    ReadSlot readSlots[_CommMsg::numPriorities];

    // Keep-alive.
    uint32_t keepAliveInterval = 0;
    uint32_t keepAliveTimeout = 0;
    uint8_t sequence = 0;
    uint8_t lastAckSequence = 0;
    uint8_t forcedSequence = 0;
    bool sendPending = false;
    bool forcedPending = false;
    uint32_t history[keepAliveHistorySize] = {};
    int historyLast = -1;
    uint32_t lastKeepAliveSent = 0;
    uint32_t lastAck = 0;
    uint32_t lastForced = 0;
    uint32_t lastRoundTrip = 0;
    uint32_t averageRoundTrip = 0;
    bool slow = false;
    uint32_t slowCount = 0;
    uint32_t slowMaxRoundTrip = 0;
    int quality = 10000;
    int lastReportedQuality = 10000;
    uint32_t lastQualityTick = 0;
    bool qualityNotifications = false;
    uint32_t keepAliveDelta = 0;

    // Limits.
    uint32_t rateCount = 0;
    uint32_t rateWindowStart = 0;
    bool rateStarted = false;
    uint32_t protectionLimit = 0;

    // Statistics of the current period.
    uint32_t initTime = 0;
    uint32_t lastReadTick = 0;
    uint32_t lastWriteTick = 0;
    uint32_t maxReadInactivity = 0;
    uint32_t maxWriteInactivity = 0;
    uint32_t bytesSent = 0;
    uint32_t bytesReceived = 0;
    uint32_t blocksSent = 0;
    uint32_t blocksReceived = 0;
    uint32_t periodStart = 0;
};

// The handler over one kind of link. Comm is the link's communicator type: a TLS link
// (_CommSSLBIOCommunicator or a class derived from it) binds the handshake to its TLS session;
// any other _CommVirtualCommunicator is a plain link.
template <class Comm>
class Stream0ProtocolHandler : public Stream0ProtocolHandlerBase
{
public:
    Stream0ProtocolHandler(Comm& link_, CommRoutingTable* routingTable_, _CommPhysicalConnection* phys_,
                           PLogFile* logFile_ = nullptr, PCriticalSection* logMutex_ = nullptr)
        : Stream0ProtocolHandlerBase(link_, routingTable_, phys_, logFile_, logMutex_), tlsLink(link_)
    {
    }

protected:
    bool _linkHandshake(uint32_t& checksum) override
    {
        if constexpr (std::is_base_of_v<_CommSSLBIOCommunicator, Comm>) {
            return tlsLink.handshakeWithChecksum(checksum);
        } else {
            checksum = 0;
            return true;
        }
    }

private:
    Comm& tlsLink;
};

#endif
