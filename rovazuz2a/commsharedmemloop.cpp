#include "rovazuz2a/commsharedmemloop.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <pthread.h>

#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
const char* const eventSuffixes[_CommSharedMemObjects::eventCount] = {"0readEventL", "1readEventL", "0writeEventL",
                                                                      "1writeEventL"};
const char* const lockSuffixes[2] = {"0lockMutexL", "1lockMutexL"};
const char regionSuffix[] = "sharedMemoryL";
const uint32_t lastPosition = CommSharedMemoryLoop::dataSize - 1;

// Words of a ring.
enum
{
    controlFlagWord,
    writerWaitingWord,
    readFrameWord,
    writeFrameWord,
};

// Each position is published after the bytes it covers: the other process reads it with acquire
// ordering. The writer's waiting flag and the reader's position are stored and read sequentially
// consistent, so that of a writer going to sleep and a reader making room at the same time at
// least one sees the other.
std::atomic_ref<uint32_t> word(uint8_t* ring, int index)
{
    return std::atomic_ref<uint32_t>(reinterpret_cast<uint32_t*>(ring)[index]);
}

uint8_t* dataOf(uint8_t* ring)
{
    return ring + 16;
}

uint32_t freeRoom(uint32_t rp, uint32_t wp)
{
    return rp > wp ? rp - 1 - wp : rp + lastPosition - wp;
}

// Enough room behind the writer for the next chunk.
bool hasRoom(uint32_t rp, uint32_t wp)
{
    return freeRoom(rp, wp) >= _CommSharedMemChunk::minRoom;
}
}

CommSharedMemoryLoop::CommSharedMemoryLoop() = default;

CommSharedMemoryLoop::~CommSharedMemoryLoop()
{
    try {
        forceDisconnectSharedMem();
    } catch (const PError& err) {
        PLog("CommSharedMemoryLoop::clearEverything error - '%s'. Ignored", err.message());
    }
}

uint8_t* CommSharedMemoryLoop::_ring(int r) const
{
    return objects.region() + r * ringSize;
}

void CommSharedMemoryLoop::statLog(const char* format, ...)
{
    if (!statLogFile)
        return;
    const PString prefix = formatString("%lx-%s-%d-", static_cast<unsigned long>(pthread_self()), name.c_str(),
                                        static_cast<int>(slotNumber));
    va_list args;
    va_start(args, format);
    {
        PLock lock(statLogFile->cs);
        statLogFile->file._print(prefix.c_str(), format, args);
    }
    va_end(args);
}

void CommSharedMemoryLoop::_openObjects(const char* name_, bool create)
{
    PLock lock(mutex);
    try {
        readBlock = create ? 0 : 1;
        name = name_;
        PLog(create ? "Shared memoroy create:  %s" : "Shared memory opening %s:", name.c_str());
        statLog(create ? "Create shared memory" : "Open shared memory");
        _CommSharedMemObjects::checkName(name);
        // Side 0 signals the events of its own number and waits on the others.
        for (int e = 0; e < _CommSharedMemObjects::eventCount; ++e) {
            const bool sideZeroSignals = e == _CommSharedMemObjects::read0 || e == _CommSharedMemObjects::write0;
            objects.makeEvent(e, name, eventSuffixes[e], create, create ? !sideZeroSignals : sideZeroSignals);
        }
        objects.makeLock(0, name, lockSuffixes[0], create);
        objects.makeLock(1, name, lockSuffixes[1], create);
        objects.makeRegion(name, regionSuffix, create, 2 * ringSize);
        _resetSlots();
        initObject = true;
        if (create) {
            objects.lock(0);
            objects.lock(1);
            for (int r = 0; r < 2; ++r) {
                word(_ring(r), writerWaitingWord).store(0);
                word(_ring(r), readFrameWord).store(0);
                word(_ring(r), writeFrameWord).store(0);
                word(_ring(r), controlFlagWord).store(1);
            }
            objects.unlock(1);
            objects.unlock(0);
        }
    } catch (const PError& err) {
        clearEverything();
        throw PError(formatString("CommSharedMemoryLoop object '%s' - '%s'", name.c_str(), err.message()).c_str());
    }
}

void CommSharedMemoryLoop::create(const char* name_)
{
    _openObjects(name_, true);
}

void CommSharedMemoryLoop::open(const char* name_)
{
    _openObjects(name_, false);
}

void CommSharedMemoryLoop::pushMessage(_CommMsg& msg)
{
    PLock lock(mutex);
    if (!_initialised("pushMessage"))
        return;
    PASSERT(!(msg.flags & _CommMsg::flagIdPatch) || msg.body._size() >= 8);
    queue.push(msg);
    _writeQueued();
}

void CommSharedMemoryLoop::peerReadData()
{
    PLock lock(mutex);
    if (!_initialised("peerReadData"))
        return;
    _writeQueued();
}

void CommSharedMemoryLoop::_writeQueued()
{
    bool attempted = false;
    bool wrote = false;
    bool stop = false;
    for (int p = _CommMsg::numPriorities - 1; p >= 0 && !stop; --p) {
        for (;;) {
            int result;
            if (!queue.empty() && queue.peek().priority == p && outSlots[p].sentOffset < 0)
                result = _startSlot();
            else if (outSlots[p].sentOffset >= 0)
                result = _writeChunk(outSlots[p]);
            else
                break;
            attempted = true;
            wrote = wrote || result != noRoom;
            if (result != chunkWritten) {
                stop = true;
                break;
            }
        }
    }
    if (wrote)
        objects.signal(_wroteEvent());
    if (!attempted)
        word(_ring(1 - readBlock), writerWaitingWord).store(0);
}

int CommSharedMemoryLoop::_startSlot()
{
    _CommTimedMsg& front = queue.peek();
    _OutSlot& slot = outSlots[front.priority];
    PASSERT(slot.sentOffset < 0);
    slot.msg.body._release();
    slot.msg.moveAssign(front);
    lastQueueWait = queue.dropFront();
    slot.sentOffset = 0;
    return _writeChunk(slot);
}

void CommSharedMemoryLoop::_checkPositions(uint32_t rp, uint32_t wp, const char* format)
{
    if (rp > lastPosition || wp > lastPosition) {
        PLog(format, static_cast<int>(readBlock), static_cast<int>(rp), static_cast<int>(wp));
        PASSERT(false);
    }
}

int CommSharedMemoryLoop::_writeChunk(_OutSlot& slot)
{
    PASSERT(slot.sentOffset >= 0 && initObject);
    uint8_t* ring = _ring(1 - readBlock);
    std::atomic_ref<uint32_t> readFrame = word(ring, readFrameWord);
    std::atomic_ref<uint32_t> writerWaiting = word(ring, writerWaitingWord);
    uint32_t wp = word(ring, writeFrameWord).load(std::memory_order_relaxed);
    uint32_t rp = readFrame.load(std::memory_order_acquire);
    _checkPositions(rp, wp, "Aseertion%d: readp=%d, writep=%d");
    if (!hasRoom(rp, wp)) {
        writerWaiting.store(1);
        // The reader may have made room before it could see the flag: look once more.
        rp = readFrame.load();
        _checkPositions(rp, wp, "Aseertion%d: readp=%d, writep=%d");
        if (!hasRoom(rp, wp))
            return noRoom;
    }
    const _CommMsg& msg = slot.msg;
    const size_t offset = static_cast<size_t>(slot.sentOffset);
    uint8_t chunkFlags;
    const size_t n = slot.nextChunk(freeRoom(rp, wp) - _CommSharedMemChunk::headerSize, chunkFlags);

    uint8_t header[_CommSharedMemChunk::headerSize];
    _CommSharedMemChunk::of(msg, chunkFlags, muxEnabled, n).compose(header, false);
    _ringWrite(header, sizeof header, wp);
    size_t from = offset;
    if (offset == 0 && (msg.flags & _CommMsg::flagIdPatch)) {
        uint8_t ids[8];
        _CommSharedMemChunk::composeOverride(ids, msg);
        _ringWrite(ids, sizeof ids, wp);
        from += 8;
    }
    _ringWrite(msg.body._readPtr() + from, offset + n - from, wp);
    if (slot.advance(n, chunkFlags))
        ++sentPackets;

    word(ring, writeFrameWord).store(wp, std::memory_order_release);
    for (int look = 0; look < 2; ++look) {
        rp = readFrame.load();
        if (rp == wp || ((rp - wp) & lastPosition) > _CommSharedMemChunk::minRoom) {
            writerWaiting.store(0);
            return chunkWritten;
        }
        // Raised before the second look, so a reader that makes room now wakes this writer.
        writerWaiting.store(1);
    }
    return roomShort;
}

void CommSharedMemoryLoop::_ringWrite(const uint8_t* bytes, size_t n, uint32_t& wp)
{
    if (n == 0)
        return;
    uint8_t* data = dataOf(_ring(1 - readBlock));
    const size_t first = std::min<size_t>(n, dataSize - wp);
    memcpy(data + wp, bytes, first);
    memcpy(data, bytes + first, n - first);
    wp = static_cast<uint32_t>((wp + n) & lastPosition);
    sentBytes += n;
}

void CommSharedMemoryLoop::_ringRead(uint8_t* out, size_t n, uint32_t& rp, uint32_t wp)
{
    _checkPositions(rp, wp, "Assertion%d: readp=%d, writep=%d");
    if (rp == wp) {
        PLog("Assertion%d: readp=writep=%d", static_cast<int>(readBlock), static_cast<int>(rp));
        PASSERT(false);
    }
    const uint8_t* data = dataOf(_ring(readBlock));
    const size_t first = std::min<size_t>(n, dataSize - rp);
    memcpy(out, data + rp, first);
    memcpy(out + first, data, n - first);
    rp = static_cast<uint32_t>((rp + n) & lastPosition);
    recvBytes += n;
}

int CommSharedMemoryLoop::getMessage(_CommMsg& msg)
{
    PLock lock(mutex);
    if (!_initialised("getMessage"))
        return -1;
    uint8_t* ring = _ring(readBlock);
    if (!(word(ring, controlFlagWord).load(std::memory_order_acquire) & 1))
        return -1;
    std::atomic_ref<uint32_t> readFrame = word(ring, readFrameWord);
    std::atomic_ref<uint32_t> writeFrame = word(ring, writeFrameWord);
    const int writeEvent = _freedEvent();
    uint32_t rp = readFrame.load(std::memory_order_relaxed);
    uint32_t wp = writeFrame.load(std::memory_order_acquire);
    while (rp != wp) {
        const uint32_t available = wp - rp + (wp < rp ? dataSize : 0);
        if (available <= 12) {
            PLog("Assertion%d :  rp=%d, wp=%d, availabe=%d", static_cast<int>(readBlock), static_cast<int>(rp),
                 static_cast<int>(wp), static_cast<int>(available));
            PASSERT(false);
        }
        uint8_t header[_CommSharedMemChunk::headerSize];
        _ringRead(header, sizeof header, rp, wp);
        _CommSharedMemChunk chunk;
        chunk.parse(header, false);
        _CommMsg& in = inSlots[chunk.slot()];
        if (chunk.length + _CommSharedMemChunk::headerSize > available) {
            PLog("Assertion%d: size = %d, buffer=%d", static_cast<int>(readBlock), static_cast<int>(chunk.length),
                 static_cast<int>(available));
            PASSERT(false);
        }
        chunk.beginMessage(in, muxEnabled);
        if (chunk.length)
            _ringRead(_CommSharedMemChunk::grow(in, chunk.length, maxMessageSize), chunk.length, rp, wp);
        readFrame.store(rp);
        if (chunk.chunkFlags & _CommSharedMemChunk::last) {
            ++recvPackets;
            msg.moveAssign(in);
            in.body._release();
            if (word(ring, writerWaitingWord).load())
                objects.signal(writeEvent);
            return 1;
        }
        wp = writeFrame.load(std::memory_order_acquire);
        _checkPositions(rp, wp, "Assertion%d: readp=%d, writep=%d");
    }
    if (word(ring, writerWaitingWord).load())
        objects.signal(writeEvent);
    return 0;
}

void CommSharedMemoryLoop::_closeBoth()
{
    if (objects.region()) {
        objects.lock(0);
        objects.lock(1);
        word(_ring(0), controlFlagWord).store(0);
        word(_ring(1), controlFlagWord).store(0);
        objects.unlock(1);
        objects.unlock(0);
        objects.signalClosing(_CommSharedMemObjects::read0, name);
        objects.signalClosing(_CommSharedMemObjects::read1, name);
    }
    clearEverything();
}

void CommSharedMemoryLoop::closeSharedMemory()
{
    PLock lock(mutex);
    PLog("closeSharedMemory %s", name.c_str());
    if (!_initialised("closeSharedMemory"))
        return;
    _closeBoth();
}

void CommSharedMemoryLoop::forceDisconnectSharedMem()
{
    PLock lock(mutex);
    if (!initObject)
        return;
    PLog("forceDisconnectSharedMem %s - after lock(): readBlock = %d, sharedAddres=%p", name.c_str(),
         static_cast<int>(readBlock), static_cast<void*>(objects.region()));
    _closeBoth();
}

void CommSharedMemoryLoop::clearEverything()
{
    PLock lock(mutex);
    if (initObject)
        statLog("Close shared memory: received packets(bytes) %u(%llu), sent %u(%llu)", recvPackets,
                static_cast<unsigned long long>(recvBytes), sentPackets, static_cast<unsigned long long>(sentBytes));
    initObject = false;
    resetCounters();
    lastStatTime = 0;
    queue.clear();
    try {
        objects.close();
    } catch (const PError& err) {
        PLog("CommSharedMemoryLoop::clearEverything error - '%s'. Ignored", err.message());
    }
    PLog("clearEverything %s", name.c_str());
}

void CommSharedMemoryLoop::resetCounters()
{
    recvPackets = 0;
    sentPackets = 0;
    recvBytes = 0;
    sentBytes = 0;
}

uint64_t CommSharedMemoryLoop::getQueueSize()
{
    PLock lock(mutex);
    return queue.size();
}

void CommSharedMemoryLoop::dump()
{
    PLock lock(mutex);
    if (!initObject) {
        PLog("Dump=== Object not initialized");
        return;
    }
    uint8_t* ring = _ring(0);
    PLog("Dump=== CommSharedMemoryLoop '%s': queue.size=%d, controlFlag=%x, readFrame=%d, writeFrame=%d",
         name.c_str(), static_cast<int>(queue.size()), word(ring, controlFlagWord).load(),
         static_cast<int>(word(ring, readFrameWord).load()), static_cast<int>(word(ring, writeFrameWord).load()));
}
