#ifndef rovazuz2a_commsharedmemloop_h_included
#define rovazuz2a_commsharedmemloop_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pcriticalsection.h"
#include "plib/plogfile.h"
#include "plib/pstring.h"
#include "rovazuz2a/commsharedmem.h"

// A traffic log that several channels of one owner write into; lines are written under its lock.
struct CommSharedMemoryLogFile
{
    // A dated log with the time in front of each line.
    explicit CommSharedMemoryLogFile(const char* path) : file(path, PLogFile::flagTime | PLogFile::flagDated) {}

    PCriticalSection cs;
    PLogFile file;
};

// CommSharedMemoryLoop: a two-way message channel between two local processes in which each
// direction is a ring of 4096 bytes with one writer and one reader, so the data path takes no
// inter-process lock. The creating side (create) reads ring 0, the opening side (open) ring 1.
//
// Not initialised after construction and clearEverything; the owner may reuse the object for
// successive connections. The public operations may be called from several threads of the owner.
class CommSharedMemoryLoop : public _CommSharedMemChannel
{
public:
    static constexpr uint32_t dataSize = 4096;
    static constexpr size_t ringSize = 16 + dataSize;

    CommSharedMemoryLoop();
    ~CommSharedMemoryLoop() override;
    CommSharedMemoryLoop(const CommSharedMemoryLoop&) = delete;
    CommSharedMemoryLoop& operator=(const CommSharedMemoryLoop&) = delete;

    // PError "CommSharedMemoryLoop object '<name>' - '<reason>'" on failure, with nothing kept.
    void create(const char* name_);
    void open(const char* name_);

    // Queues the message (its body moved out) and writes what the ring takes. A message with the
    // override flag needs a body of at least 8 bytes (PAssert).
    void pushMessage(_CommMsg& msg);
    // 1 a whole message is in msg; 0 the ring holds no complete message; -1 the channel is
    // closed. An inconsistent ring raises PAssert (or PInternalError for an oversized message).
    int getMessage(_CommMsg& msg);
    // Writes what waits, once the peer has freed room.
    void peerReadData();
    void closeSharedMemory();
    void forceDisconnectSharedMem() override;
    void clearEverything();

    void dump();

    // Set by the owner before create or open (with setMuxEnabled). The log is not owned and must
    // outlive the channel.
    void setStatLog(CommSharedMemoryLogFile* log) { statLogFile = log; }
    void setSlotNumber(int32_t slot) { slotNumber = slot; }

    // One line into the owner's statistics log (nothing without one), after the prefix made of
    // the thread id in hexadecimal, the name and the slot number, each followed by '-'.
    void statLog(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint32_t getRecvPackets() const { return recvPackets; }
    uint32_t getSentPackets() const { return sentPackets; }
    uint64_t getRecvBytes() const { return recvBytes; }
    uint64_t getSentBytes() const { return sentBytes; }
    void resetCounters();
    uint64_t getQueueSize();
    uint32_t getLastQueueWait() const { return lastQueueWait; }
    // The owner's tick of its last periodic statistics line.
    uint32_t lastStatTime = 0;

private:
    enum : int
    {
        chunkWritten = 1,
        noRoom = 2,
        roomShort = 3,
    };

    uint8_t* _ring(int r) const;
    void _openObjects(const char* name_, bool create);
    void _writeQueued();
    int _startSlot();
    int _writeChunk(_OutSlot& slot);
    void _ringWrite(const uint8_t* bytes, size_t n, uint32_t& wp);
    void _ringRead(uint8_t* out, size_t n, uint32_t& rp, uint32_t wp);
    void _checkPositions(uint32_t rp, uint32_t wp, const char* format);
    void _closeBoth();

    uint32_t recvPackets = 0;
    uint32_t sentPackets = 0;
    uint64_t recvBytes = 0;
    uint64_t sentBytes = 0;
    CommSharedMemoryLogFile* statLogFile = nullptr;
    int32_t slotNumber = 0;
    uint32_t lastQueueWait = 0;
    CommMsgPriorityQueue<_CommTimedMsg> queue;
};

#endif
