#ifndef rovazuz2a_commtmmac_h_included
#define rovazuz2a_commtmmac_h_included

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/pstring.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/commtimerthread.h"

namespace platform
{
class Clock;
class RemoteMessagePort;
}

class CommMac10XThreadManager;

// The _CommInterface of the client objects on the receiving side of one transport. Unbound until
// CommMac10XThreadManager::createTransport, unbound again by destroyTransport. The owner does not
// post through it while it is being bound or unbound.
class CommMac10XInterface : public _CommClientOnlyInterface
{
public:
    CommMac10XInterface() = default;
    CommMac10XInterface(const CommMac10XInterface&) = delete;
    CommMac10XInterface& operator=(const CommMac10XInterface&) = delete;

    // To the routing table, as a message received on the transport.
    void _post(_CommMsg& msg) override;
    // Sent back over the transport's port after msec milliseconds; returns 0 (no handle).
    uint32_t _postTimer(_CommMsg& msg, int msec) override;
    // Sent at once over the transport's port to the receiving side itself.
    void postToApplication(_CommMsg& msg) override;

    bool isBound() const { return manager != nullptr; }
    // The transport's physical connection while bound; the routing table owns it.
    _CommPhysicalConnection* getPhysConn() const { return physConn; }

private:
    friend class CommMac10XThreadManager;

    CommMac10XThreadManager* manager = nullptr;
    _CommPhysicalConnection* physConn = nullptr;
    int threadNumber = -1;
    uint32_t channelId = 0;
};

// Carries the routing table's messages for client objects of the user interface, by value, over
// in-process message ports to the receiving threads of the application shell, one transport (one
// physical connection of the "wyxmac://" address) per receiving port. Delivery is synchronous
// under the table lock while the receiver's queue has room; a message that finds it full, and every
// later one of that transport, is sent in order by the manager's send thread, which waits outside
// the table lock. Delayed messages of the client side run on the manager's timer thread.
// Every transport is a never-started record in the thread table.
class CommMac10XThreadManager : public CommThreadManager
{
public:
    // The application shell's transports: the main one, and one per table window.
    static const char* const mainTransportName;       // "CommTransport-Main"
    static constexpr uint32_t mainMessageId = 0x4D61696E;  // 'M', 'a', 'i', 'n'
    static const char* const tableTransportNameFormat; // "CommTransport-Table-%lu"
    static constexpr uint32_t tableMessageId = 0x5461626C; // 'T', 'a', 'b', 'l'

    // A port message: the sequence number (host order), then the message record.
    static constexpr size_t portMessageSize = 76;

    // How the send thread sends a message that found the receiver's queue full: each attempt waits
    // up to sendTimeoutMs for room; a failed attempt is logged and retried after retryIntervalMs,
    // up to maxSendAttempts in all; then the transport is dropped with the messages still waiting,
    // so that a receiver that stops reading holds its messages for a bounded time only.
    struct SendSettings
    {
        int sendTimeoutMs = 10000;
        int retryIntervalMs = 100;
        int maxSendAttempts = 2;
    };

    // portClock (the system's monotonic clock by default) times the sends' waits and the pauses
    // between attempts; it must outlive the manager.
    explicit CommMac10XThreadManager(CommRoutingTable& table);
    CommMac10XThreadManager(CommRoutingTable& table, platform::Clock& portClock);
    // Shuts the timer thread down and waits for it, then deletes it and the transport records.
    ~CommMac10XThreadManager() override;

    void start() override;
    // The connection must be one of this manager's (PAssert otherwise).
    void deliverMessage(_CommPhysicalConnection& conn, _CommMsg& msg) override;
    void deliverMessageLocked(_CommPhysicalConnection& conn, _CommMsg& msg) override;
    // Never expected here: logged and PAssert.
    void forceDisconnect(_CommPhysicalConnection& conn) override;
    void shutdown() override;
    bool isTerminated() override;

    void setSendSettings(const SendSettings& settings);

    // Called on a receiving thread once its local port exists under portName: binds the unbound
    // interface (PAssert when bound) to a new transport, which is reported connected to the
    // routing table and sends _COMM_MSGTYPE_PHYSICAL_CONNECT as its first message (sequence 0).
    // PInternalError when no port has the name; the interface then stays unbound.
    void createTransport(CommMac10XInterface& inter, const char* portName, uint32_t messageId);
    // Reports the transport closed (unless it was dropped and reported already) and unbinds the
    // interface. PAssert for an interface that is not bound.
    void destroyTransport(CommMac10XInterface& inter);
    // Moves the record of a port message into msg, which then owns the body; returns the sequence
    // number. PAssert unless size is portMessageSize.
    static uint32_t readPortMessage(_CommMsg& msg, const uint8_t* data, size_t size);
    // The next name of a table transport, from a process-wide counter.
    static PString nextTableTransportName();

private:
    class _CommDummyMac10XThread;
    class _CommMac10XTimerThread;
    class _CommMac10XSendThread;
    friend class CommMac10XInterface;
    friend class _CommMac10XTimerThread;
    friend class _CommMac10XSendThread;

    // The live record of the thread number while it carries that channel, or null. The caller holds
    // the table lock.
    _CommDummyMac10XThread* _record(int threadNumber, uint32_t channelId) const;
    // Sends on the transport of the thread number without waiting, or hands the message to the
    // send thread; a message for a transport that is gone stays with the caller. The caller holds
    // the table lock.
    void _sendLocked(int threadNumber, _CommMsg& msg);
    // On the send thread: sends the transport's waiting messages, dropping it when one fails.
    void _flush(int threadNumber, uint32_t channelId);
    // The attempts of one send, outside the table lock; false when every one failed.
    bool _sendWaiting(platform::RemoteMessagePort& port, uint32_t messageId,
                      const std::array<uint8_t, portMessageSize>& data, const SendSettings& settings);
    void _dropTransport(int threadNumber, _CommDummyMac10XThread& record);
    // Reports a dropped transport closed once no post through its interface is under way.
    void _reportDropped(int threadNumber, _CommDummyMac10XThread& record);
    void _onTimer(_CommMsg& msg);
    void _routeFromInterface(CommMac10XInterface& inter, _CommMsg& msg);
    void _postToApplication(CommMac10XInterface& inter, _CommMsg& msg);
    uint32_t _postTimer(CommMac10XInterface& inter, _CommMsg& msg, int msec);
    void _pause(int ms);

    platform::Clock& portClock;
    SendSettings sendSettings;
    std::unique_ptr<_CommMac10XTimerThread> timerThread;
    std::unique_ptr<_CommMac10XSendThread> sendThread;
};

#endif
