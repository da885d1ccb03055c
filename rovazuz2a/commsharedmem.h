#ifndef rovazuz2a_commsharedmem_h_included
#define rovazuz2a_commsharedmem_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/pcriticalsection.h"
#include "plib/pstring.h"
#include "rovazuz2a/commqueue.h"

class PNamedEvent;
class PNamedMutex;
class PSharedMemory;

// A message channel between two local processes over shared memory.
class CommSharedMemoryIntrf
{
public:
    // Tears the channel down at once and wakes the peer.
    virtual void forceDisconnectSharedMem() = 0;
    virtual const PString& getName() const = 0;
    virtual ~CommSharedMemoryIntrf() = default;
};

// The 13-byte header in front of every chunk of a message. The 16- and 32-bit fields are
// big-endian in the blocks of CommSharedMemory and native in the rings of CommSharedMemoryLoop.
struct _CommSharedMemChunk
{
    static constexpr size_t headerSize = 13;
    static constexpr size_t minRoom = 22; // a header, the 8 override bytes and one more byte
    static constexpr uint8_t first = 0x80;
    static constexpr uint8_t last = 0x40;
    static constexpr uint8_t closeMarker = 0x20;

    uint8_t chunkFlags = 0;
    uint8_t priority = 0;
    uint16_t flags = 0;
    uint8_t type = 0;
    uint16_t mux = 0;
    uint32_t muxChannelId = 0;
    uint16_t length = 0;

    // The header of a chunk of msg; mux fields are zero unless muxEnabled.
    static _CommSharedMemChunk of(const _CommMsg& msg, uint8_t chunkFlags, bool muxEnabled, size_t length);
    void compose(uint8_t* out, bool bigEndian) const;
    void parse(const uint8_t* in, bool bigEndian);
    // The slot byte as the reader takes it; PAssert above the 16 priorities.
    int slot() const;
    // On a first chunk, starts the message being assembled afresh with the chunk's fields.
    void beginMessage(_CommMsg& in, bool muxEnabled) const;
    // The first payload bytes of a message whose override flag is set: its two ids, big-endian.
    static void composeOverride(uint8_t* out, const _CommMsg& msg);
    // Appends n payload bytes to the message being assembled; PInternalError when the message
    // would grow beyond maxSize.
    static uint8_t* grow(_CommMsg& msg, size_t n, size_t maxSize);
};

// The named system objects of one side of a channel: four events, up to two locks and the
// region. Every object lives in the user's private IPC folder (0600), named after the channel
// name and a fixed suffix. Objects are made anew at each create or open and released by close.
class _CommSharedMemObjects
{
public:
    enum
    {
        read0,
        read1,
        write0,
        write1,
        eventCount
    };

    _CommSharedMemObjects();
    ~_CommSharedMemObjects();

    // The channel name must be a plain name (letters, digits, '_', '-', '.'; no leading '.'):
    // a name may come from the peer, and it must never reach outside the private folder.
    static void checkName(const PString& name);

    void makeEvent(int event, const PString& name, const char* suffix, bool create, bool waiter);
    void makeLock(int lock, const PString& name, const char* suffix, bool create);
    // create: a fresh region of size bytes; else the existing one, which must hold at least size
    // bytes (PInternalError otherwise).
    uint8_t* makeRegion(const PString& name, const char* suffix, bool create, size_t size);
    bool hasEvent(int event) const { return events[event] != nullptr; }
    void signal(int event);
    // For closes: a peer that is already gone has nothing left to wake, so a failure is only logged.
    void signalClosing(int event, const PString& name);
    int waitHandle(int event) const;
    // Takes a pending signal, if any, without waiting.
    void drain(int event);
    void lock(int lock);
    void unlock(int lock);
    uint8_t* region() const { return address; }
    // Releases everything; creators remove their names. Errors of every object are collected and
    // the first is raised once all are released.
    void close();

private:
    std::unique_ptr<PNamedEvent> events[eventCount];
    std::unique_ptr<PNamedMutex> locks[2];
    std::unique_ptr<PSharedMemory> memory;
    uint8_t* address = nullptr;
};

// What both channels share: the name and side, the named objects and the wake-ups through them.
// Side 0 (readBlock 0) signals the events named "0..." and waits on the "1..." ones; side 1 the
// other way round.
class _CommSharedMemChannel : public CommSharedMemoryIntrf
{
public:
    static constexpr size_t defaultMaxMessageSize = 64 * 1024 * 1024;

    // The descriptors to wait on for incoming data and for room to write; 0 (with a log line)
    // when not initialised.
    int getReadHandle();
    int getWriteHandle();
    // Drain those events so that they can signal again.
    void resetReadEvent();
    void resetWriteEvent();
    const PString& getName() const override { return name; }

    void setMuxEnabled(bool enabled) { muxEnabled = enabled; }
    // The largest message the peer may send (a limit on what it makes this side allocate).
    void setMaxMessageSize(size_t size) { maxMessageSize = size; }

protected:
    // A message being written chunk by chunk; sentOffset is -1 while the slot is free.
    struct _OutSlot
    {
        _CommMsg msg;
        int32_t sentOffset = -1;

        // The payload bytes of the next chunk where room bytes follow its header, and its flags.
        size_t nextChunk(size_t room, uint8_t& chunkFlags) const;
        // Notes a chunk of n payload bytes as written; true when it was the message's last (the
        // slot is free again).
        bool advance(size_t n, uint8_t chunkFlags);
    };

    // True when initialised; else logs "<operation> - initObject=false".
    bool _initialised(const char* operation) const;
    // Frees the slots of both directions.
    void _resetSlots();
    // The event this side waits on for incoming data.
    virtual int _readEvent() const;
    int _writeEvent() const { return readBlock == 0 ? _CommSharedMemObjects::write1 : _CommSharedMemObjects::write0; }
    // What this side signals after writing, and after freeing room.
    int _wroteEvent() const { return readBlock == 0 ? _CommSharedMemObjects::read0 : _CommSharedMemObjects::read1; }
    int _freedEvent() const { return readBlock == 0 ? _CommSharedMemObjects::write0 : _CommSharedMemObjects::write1; }

    PString name;
    bool initObject = false;
    bool muxEnabled = false;
    size_t maxMessageSize = defaultMaxMessageSize;
    PCriticalSection mutex;
    _CommSharedMemObjects objects;
    int32_t readBlock = 0;
    _OutSlot outSlots[_CommMsg::numPriorities];
    _CommMsg inSlots[_CommMsg::numPriorities];
};

// CommSharedMemory moves _CommMsg messages between two processes through one region guarded by
// inter-process locks. Two-way mode (create / open): one 4096-byte block per direction, messages
// cut into chunks, one message in flight per priority. Rendezvous mode (createAccept / connect):
// one block used as a mailbox of zero-terminated connection texts.
//
// Not initialised after construction and clearEverything; may be initialised again. The public
// operations may be called from several threads of the owning process.
class CommSharedMemory : public _CommSharedMemChannel
{
public:
    static constexpr size_t dataSize = 4096;
    static constexpr size_t blockSize = 12 + dataSize;

    enum : uint32_t
    {
        controlOpen = 1,
        controlWriterWaiting = 2,
    };

    explicit CommSharedMemory(bool singleLock_ = false);
    ~CommSharedMemory() override;
    CommSharedMemory(const CommSharedMemory&) = delete;
    CommSharedMemory& operator=(const CommSharedMemory&) = delete;

    // PError "CommSharedMemory object '<name>' - '<reason>'" on failure, with nothing kept.
    void create(const char* name_);
    void open(const char* name_);
    void createAccept(const char* name_);
    // Posts text to the accepting side and releases this side at once; false when the accept
    // point is closed or its mailbox has no room for the text.
    bool connect(const char* name_, const char* text);
    // 1 the next posted text is in buffer (zero-terminated), 0 none waiting, -1 channel not open.
    // A text that does not fit into size bytes is dropped with a log line.
    int acceptMessage(char* buffer, size_t size);

    // Takes the message over (its body moved out). A message with the override flag needs a body
    // of at least 8 bytes (PAssert).
    void pushMessage(_CommMsg& msg);
    // 1 a whole message is in msg; 0 nothing complete yet (one chunk was taken, or none waits);
    // -1 the channel is closed. Inconsistent peer data raises PInternalError.
    int getMessage(_CommMsg& msg);
    // Writes what waits, once the peer has freed room.
    void peerReadData();
    // Orderly close: the peer gets everything written before it.
    void closeSharedMemory();
    void forceDisconnectSharedMem() override;
    void clearEverything();

    void dump();

private:
    class _BlockLock;

    uint8_t* _block(int b) const;
    void _lockBlock(int b);
    void _unlockBlock(int b);
    int _lockOf(int b) const;
    void _init(const char* name_, int readBlock_, const char* logFormat);
    [[noreturn]] void _fail(const char* reason);
    void _setBlocksOpen(int blocks);
    bool _postConnectionMessage(const char* text);
    bool _startSlot(_CommMsg& msg, bool& wroteIntoEmpty);
    bool _writeChunk(_OutSlot& slot, bool& wroteIntoEmpty);
    void _takeFront(_CommMsg& msg);
    void _signalWritten(bool wroteIntoEmpty);

    // The accepting side of a rendezvous waits on "0readEvent".
    int _readEvent() const override;

    bool singleLock;
    bool multiConnection = false;
    CommMsgPriorityQueue<_CommMsg> queue;
};

#endif
