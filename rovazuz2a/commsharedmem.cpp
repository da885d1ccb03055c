#include "rovazuz2a/commsharedmem.h"

#include <cstring>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/pipcfolder.h"
#include "plib/plog.h"
#include "plib/pnamedevent.h"
#include "plib/pnamedmutex.h"
#include "plib/psharedmemory.h"

namespace
{
const char* const eventSuffixes[_CommSharedMemObjects::eventCount] = {"0readEvent", "1readEvent", "0writeEvent",
                                                                      "1writeEvent"};
const char* const lockSuffixes[2] = {"0lockMutex", "1lockMutex"};
const char singleLockSuffix[] = "lockMutex";
const char regionSuffix[] = "sharedMemory";
const size_t maxNameLength = 200;

// Control words of a block.
enum
{
    controlFlagWord,
    beginFrameWord,
    endFrameWord,
};

uint32_t& word(uint8_t* block, int index)
{
    return reinterpret_cast<uint32_t*>(block)[index];
}

uint8_t* dataOf(uint8_t* block)
{
    return block + 12;
}

void store16(uint8_t* p, uint16_t v, bool bigEndian)
{
    if (bigEndian)
        write_u16_be(p, v);
    else
        memcpy(p, &v, 2);
}

void store32(uint8_t* p, uint32_t v, bool bigEndian)
{
    if (bigEndian)
        write_u32_be(p, v);
    else
        memcpy(p, &v, 4);
}

uint16_t load16(const uint8_t* p, bool bigEndian)
{
    uint16_t v;
    if (bigEndian)
        return read_u16_be(p);
    memcpy(&v, p, 2);
    return v;
}

uint32_t load32(const uint8_t* p, bool bigEndian)
{
    uint32_t v;
    if (bigEndian)
        return read_u32_be(p);
    memcpy(&v, p, 4);
    return v;
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}
}

// _CommSharedMemChunk

_CommSharedMemChunk _CommSharedMemChunk::of(const _CommMsg& msg, uint8_t chunkFlags, bool muxEnabled, size_t length)
{
    _CommSharedMemChunk chunk;
    chunk.chunkFlags = chunkFlags;
    chunk.priority = msg.priority & 0x0F;
    chunk.flags = msg.flags;
    chunk.type = msg.type;
    chunk.mux = muxEnabled ? msg.mux : 0;
    chunk.muxChannelId = muxEnabled ? msg.muxChannelId : 0;
    chunk.length = static_cast<uint16_t>(length);
    return chunk;
}

void _CommSharedMemChunk::compose(uint8_t* out, bool bigEndian) const
{
    out[0] = chunkFlags;
    out[1] = priority;
    store16(out + 2, flags, bigEndian);
    out[4] = type;
    store16(out + 5, mux, bigEndian);
    store32(out + 7, muxChannelId, bigEndian);
    store16(out + 11, length, bigEndian);
}

void _CommSharedMemChunk::parse(const uint8_t* in, bool bigEndian)
{
    chunkFlags = in[0];
    priority = in[1];
    flags = load16(in + 2, bigEndian);
    type = in[4];
    mux = load16(in + 5, bigEndian);
    muxChannelId = load32(in + 7, bigEndian);
    length = load16(in + 11, bigEndian);
}

int _CommSharedMemChunk::slot() const
{
    const int s = priority & 0x3F;
    PASSERT(s < _CommMsg::numPriorities);
    return s;
}

void _CommSharedMemChunk::beginMessage(_CommMsg& in, bool muxEnabled) const
{
    if (!(chunkFlags & first))
        return;
    in.body._release();
    in.priority = static_cast<uint8_t>(slot());
    in.flags = flags;
    in.type = type;
    in.mux = muxEnabled ? mux : 0;
    in.muxChannelId = muxEnabled ? muxChannelId : 0;
}

void _CommSharedMemChunk::composeOverride(uint8_t* out, const _CommMsg& msg)
{
    write_u32_be(out, msg.recvId);
    write_u32_be(out + 4, msg.sendId);
}

uint8_t* _CommSharedMemChunk::grow(_CommMsg& msg, size_t n, size_t maxSize)
{
    if (n > maxSize || msg.body._size() > maxSize - n)
        throw PInternalError(formatString("Shared memory message longer than %zu bytes", maxSize).c_str());
    return msg.body._append(n);
}

// _CommSharedMemObjects

_CommSharedMemObjects::_CommSharedMemObjects() = default;

_CommSharedMemObjects::~_CommSharedMemObjects() = default;

void _CommSharedMemObjects::checkName(const PString& name)
{
    const size_t n = name.length();
    bool ok = n > 0 && n <= maxNameLength && name.c_str()[0] != '.';
    for (size_t i = 0; ok && i < n; ++i)
        ok = isNameChar(name.c_str()[i]);
    if (!ok)
        throw PInternalError("Invalid shared memory name");
}

void _CommSharedMemObjects::makeEvent(int event, const PString& name, const char* suffix, bool create, bool waiter)
{
    events[event] = std::make_unique<PNamedEvent>();
    const PString path = PIpcFolder::path(PString(name).append(suffix).c_str());
    if (create)
        events[event]->create(waiter, path.c_str());
    else
        events[event]->open(waiter, path.c_str());
}

void _CommSharedMemObjects::makeLock(int lock_, const PString& name, const char* suffix, bool create)
{
    locks[lock_] = std::make_unique<PNamedMutex>();
    // Semaphore names are global: the user id keeps them apart from other users' channels.
    const PString semName = formatString("/Kestrune-%u-%s%s", static_cast<unsigned>(geteuid()), name.c_str(), suffix);
    if (create)
        locks[lock_]->create(semName.c_str());
    else
        locks[lock_]->open(semName.c_str());
}

uint8_t* _CommSharedMemObjects::makeRegion(const PString& name, const char* suffix, bool create, size_t size)
{
    memory = std::make_unique<PSharedMemory>();
    const PString path = PIpcFolder::path(PString(name).append(suffix).c_str());
    void* attached = create ? memory->create(size, path.c_str()) : memory->open(path.c_str());
    // Every offset the peer writes is checked against the layout of this size.
    if (memory->size() < size) {
        const PString text = formatString("Shared memory %s holds %zu bytes, expected %zu", path.c_str(),
                                          memory->size(), size);
        memory.reset();
        throw PInternalError(text.c_str());
    }
    address = static_cast<uint8_t*>(attached);
    return address;
}

void _CommSharedMemObjects::signal(int event)
{
    if (events[event])
        events[event]->set();
}

void _CommSharedMemObjects::signalClosing(int event, const PString& name)
{
    try {
        signal(event);
    } catch (const PError& err) {
        PLog("Shared memory %s closing: %s - ignored", name.c_str(), err.message());
    }
}

int _CommSharedMemObjects::waitHandle(int event) const
{
    return events[event] ? events[event]->getWaitHandle() : 0;
}

void _CommSharedMemObjects::drain(int event)
{
    if (events[event])
        events[event]->wait(0);
}

void _CommSharedMemObjects::lock(int lock_)
{
    PASSERT(locks[lock_]);
    locks[lock_]->lock();
}

void _CommSharedMemObjects::unlock(int lock_)
{
    PASSERT(locks[lock_]);
    locks[lock_]->unlock();
}

void _CommSharedMemObjects::close()
{
    for (std::unique_ptr<PNamedEvent>& event : events)
        event.reset();
    memory.reset();
    address = nullptr;
    for (std::unique_ptr<PNamedMutex>& lock_ : locks)
        lock_.reset();
}

// _CommSharedMemChannel

size_t _CommSharedMemChannel::_OutSlot::nextChunk(size_t room, uint8_t& chunkFlags) const
{
    const size_t remaining = msg.body._size() - static_cast<size_t>(sentOffset);
    chunkFlags = sentOffset == 0 ? _CommSharedMemChunk::first : 0;
    if (room < remaining)
        return room;
    chunkFlags |= _CommSharedMemChunk::last;
    return remaining;
}

bool _CommSharedMemChannel::_OutSlot::advance(size_t n, uint8_t chunkFlags)
{
    if (chunkFlags & _CommSharedMemChunk::last) {
        sentOffset = -1;
        msg.body._release();
        return true;
    }
    sentOffset += static_cast<int32_t>(n);
    return false;
}

void _CommSharedMemChannel::_resetSlots()
{
    for (int p = 0; p < _CommMsg::numPriorities; ++p) {
        outSlots[p].sentOffset = -1;
        outSlots[p].msg.body._release();
        inSlots[p].body._release();
    }
}

bool _CommSharedMemChannel::_initialised(const char* operation) const
{
    if (!initObject)
        PLog("%s - initObject=false", operation);
    return initObject;
}

int _CommSharedMemChannel::_readEvent() const
{
    return readBlock == 0 ? _CommSharedMemObjects::read1 : _CommSharedMemObjects::read0;
}

int _CommSharedMemChannel::getReadHandle()
{
    PLock lock(mutex);
    return _initialised("getReadHandle") ? objects.waitHandle(_readEvent()) : 0;
}

int _CommSharedMemChannel::getWriteHandle()
{
    PLock lock(mutex);
    return _initialised("getWriteHandle") ? objects.waitHandle(_writeEvent()) : 0;
}

void _CommSharedMemChannel::resetReadEvent()
{
    PLock lock(mutex);
    if (_initialised("resetReadEvent"))
        objects.drain(_readEvent());
}

void _CommSharedMemChannel::resetWriteEvent()
{
    PLock lock(mutex);
    if (_initialised("resetWriteEvent"))
        objects.drain(_writeEvent());
}

// CommSharedMemory

// Holds the lock of one block for a scope.
class CommSharedMemory::_BlockLock
{
public:
    _BlockLock(CommSharedMemory& owner_, int b_) : owner(owner_), b(b_) { owner._lockBlock(b); }
    ~_BlockLock() noexcept(false) { owner._unlockBlock(b); }
    _BlockLock(const _BlockLock&) = delete;
    _BlockLock& operator=(const _BlockLock&) = delete;

private:
    CommSharedMemory& owner;
    int b;
};

CommSharedMemory::CommSharedMemory(bool singleLock_) : singleLock(singleLock_)
{
}

CommSharedMemory::~CommSharedMemory()
{
    try {
        forceDisconnectSharedMem();
    } catch (const PError& err) {
        PLog("CommSharedMemory::clearEverything error - '%s'. Ignored", err.message());
    }
}

int CommSharedMemory::_readEvent() const
{
    return multiConnection ? _CommSharedMemObjects::read0 : _CommSharedMemChannel::_readEvent();
}

uint8_t* CommSharedMemory::_block(int b) const
{
    return objects.region() + b * blockSize;
}

int CommSharedMemory::_lockOf(int b) const
{
    return singleLock || multiConnection ? 0 : b;
}

void CommSharedMemory::_lockBlock(int b)
{
    PASSERT(initObject);
    objects.lock(_lockOf(b));
}

void CommSharedMemory::_unlockBlock(int b)
{
    PASSERT(initObject);
    objects.unlock(_lockOf(b));
}

void CommSharedMemory::_fail(const char* reason)
{
    clearEverything();
    throw PError(formatString("CommSharedMemory object '%s' - '%s'", name.c_str(), reason).c_str());
}

void CommSharedMemory::_setBlocksOpen(int blocks)
{
    _BlockLock lock0(*this, 0);
    std::unique_ptr<_BlockLock> lock1;
    if (blocks > 1 && !singleLock)
        lock1 = std::make_unique<_BlockLock>(*this, 1);
    for (int b = 0; b < blocks; ++b) {
        word(_block(b), controlFlagWord) = controlOpen;
        word(_block(b), beginFrameWord) = 0;
        word(_block(b), endFrameWord) = 0;
    }
    lock1.reset();
}

void CommSharedMemory::_init(const char* name_, int readBlock_, const char* logFormat)
{
    readBlock = readBlock_;
    name = name_;
    PLog(logFormat, name.c_str());
    _CommSharedMemObjects::checkName(name);
}

void CommSharedMemory::create(const char* name_)
{
    PLock lock(mutex);
    try {
        _init(name_, 0, "Shared memoroy create:  %s");
        objects.makeEvent(_CommSharedMemObjects::read0, name, eventSuffixes[0], true, false);
        objects.makeEvent(_CommSharedMemObjects::read1, name, eventSuffixes[1], true, true);
        objects.makeEvent(_CommSharedMemObjects::write0, name, eventSuffixes[2], true, false);
        objects.makeEvent(_CommSharedMemObjects::write1, name, eventSuffixes[3], true, true);
        if (singleLock)
            objects.makeLock(0, name, singleLockSuffix, true);
        else {
            objects.makeLock(0, name, lockSuffixes[0], true);
            objects.makeLock(1, name, lockSuffixes[1], true);
        }
        objects.makeRegion(name, regionSuffix, true, 2 * blockSize);
        _resetSlots();
        initObject = true;
        _setBlocksOpen(2);
    } catch (const PError& err) {
        _fail(err.message());
    }
}

void CommSharedMemory::open(const char* name_)
{
    PLock lock(mutex);
    try {
        _init(name_, 1, "Shared memory opening %s:");
        objects.makeEvent(_CommSharedMemObjects::read0, name, eventSuffixes[0], false, true);
        objects.makeEvent(_CommSharedMemObjects::read1, name, eventSuffixes[1], false, false);
        objects.makeEvent(_CommSharedMemObjects::write0, name, eventSuffixes[2], false, true);
        objects.makeEvent(_CommSharedMemObjects::write1, name, eventSuffixes[3], false, false);
        if (singleLock)
            objects.makeLock(0, name, singleLockSuffix, false);
        else {
            objects.makeLock(0, name, lockSuffixes[0], false);
            objects.makeLock(1, name, lockSuffixes[1], false);
        }
        objects.makeRegion(name, regionSuffix, false, 2 * blockSize);
        _resetSlots();
        initObject = true;
    } catch (const PError& err) {
        _fail(err.message());
    }
}

void CommSharedMemory::createAccept(const char* name_)
{
    PLock lock(mutex);
    try {
        _init(name_, 0, "Shared memory create accept %s:");
        objects.makeEvent(_CommSharedMemObjects::read0, name, eventSuffixes[0], true, true);
        objects.makeLock(0, name, singleLockSuffix, true);
        objects.makeRegion(name, regionSuffix, true, blockSize);
        initObject = true;
        multiConnection = true;
        _setBlocksOpen(1);
    } catch (const PError& err) {
        _fail(err.message());
    }
}

bool CommSharedMemory::connect(const char* name_, const char* text)
{
    PLock lock(mutex);
    bool posted = false;
    try {
        readBlock = 1;
        name = name_;
        PLog("Shared memory %s connecting to: %s", text, name.c_str());
        _CommSharedMemObjects::checkName(name);
        objects.makeEvent(_CommSharedMemObjects::read0, name, eventSuffixes[0], false, false);
        objects.makeLock(0, name, singleLockSuffix, false);
        objects.makeRegion(name, regionSuffix, false, blockSize);
        initObject = true;
        multiConnection = true;
        posted = _postConnectionMessage(text);
    } catch (const PError& err) {
        _fail(err.message());
    }
    clearEverything();
    if (posted)
        PLog("Shared memory %s connected to : %s", text, name.c_str());
    return posted;
}

bool CommSharedMemory::_postConnectionMessage(const char* text)
{
    const size_t length = strlen(text);
    {
        _BlockLock lock(*this, 0);
        uint8_t* block = _block(0);
        if (!(word(block, controlFlagWord) & controlOpen))
            return false;
        const uint32_t endFrame = word(block, endFrameWord);
        // Another connecting process may have left anything here.
        if (endFrame > dataSize || dataSize - endFrame <= length)
            return false;
        memcpy(dataOf(block) + endFrame, text, length + 1);
        word(block, endFrameWord) = endFrame + static_cast<uint32_t>(length) + 1;
    }
    objects.signal(_CommSharedMemObjects::read0);
    return true;
}

int CommSharedMemory::acceptMessage(char* buffer, size_t size)
{
    PLock lock(mutex);
    if (!_initialised("acceptMessage"))
        return -1;
    PASSERT(size > 0);
    for (;;) {
        PString text;
        bool fits;
        {
            _BlockLock blockLock(*this, 0);
            uint8_t* block = _block(0);
            if (!(word(block, controlFlagWord) & controlOpen))
                return -1;
            const uint32_t endFrame = word(block, endFrameWord);
            if (endFrame == 0)
                return 0;
            uint32_t beginFrame = word(block, beginFrameWord);
            const uint8_t* data = dataOf(block);
            const void* nul = beginFrame < endFrame && endFrame <= dataSize
                                  ? memchr(data + beginFrame, 0, endFrame - beginFrame)
                                  : nullptr;
            if (!nul) {
                // What connecting processes left is not a list of texts: start the mailbox afresh.
                word(block, beginFrameWord) = 0;
                word(block, endFrameWord) = 0;
                PLog("Shared memory %s: invalid connection messages (beginFrame=%u, endFrame=%u) - dropped",
                     name.c_str(), beginFrame, endFrame);
                return 0;
            }
            const size_t length = static_cast<const uint8_t*>(nul) - (data + beginFrame);
            fits = length < size;
            if (fits)
                memcpy(buffer, data + beginFrame, length + 1);
            text.assignN(reinterpret_cast<const char*>(data + beginFrame), static_cast<ptrdiff_t>(length));
            beginFrame += static_cast<uint32_t>(length) + 1;
            PASSERT(beginFrame <= endFrame);
            if (beginFrame == endFrame)
                beginFrame = word(block, endFrameWord) = 0;
            word(block, beginFrameWord) = beginFrame;
        }
        if (fits) {
            PLog("Shared memory %s accept ConnectionMessage from: %s", name.c_str(), text.c_str());
            return 1;
        }
        PLog("Shared memory %s: connection message of %zu bytes too long - ignored", name.c_str(), text.length());
    }
}

void CommSharedMemory::pushMessage(_CommMsg& msg)
{
    PLock lock(mutex);
    if (!_initialised("pushMessage"))
        return;
    PASSERT(msg.priority < _CommMsg::numPriorities);
    PASSERT(!(msg.flags & _CommMsg::flagIdPatch) || msg.body._size() >= 8);
    if (outSlots[msg.priority].sentOffset >= 0) {
        queue.push(msg);
        return;
    }
    _CommMsg next;
    if (queue.empty() || msg.priority > queue.peek().priority)
        next.moveAssign(msg);
    else {
        queue.push(msg);
        if (outSlots[queue.peek().priority].sentOffset >= 0)
            return;
        _takeFront(next);
    }
    bool wroteIntoEmpty = false;
    while (_startSlot(next, wroteIntoEmpty) && !queue.empty() && outSlots[queue.peek().priority].sentOffset < 0)
        _takeFront(next);
    _signalWritten(wroteIntoEmpty);
}

void CommSharedMemory::_takeFront(_CommMsg& msg)
{
    msg.body._release();
    msg.moveAssign(queue.peek());
    queue.pop();
}

bool CommSharedMemory::_startSlot(_CommMsg& msg, bool& wroteIntoEmpty)
{
    _OutSlot& slot = outSlots[msg.priority];
    PASSERT(slot.sentOffset < 0);
    slot.msg.body._release();
    slot.msg.moveAssign(msg);
    slot.sentOffset = 0;
    return _writeChunk(slot, wroteIntoEmpty);
}

bool CommSharedMemory::_writeChunk(_OutSlot& slot, bool& wroteIntoEmpty)
{
    PASSERT(slot.sentOffset >= 0 && initObject);
    const int w = 1 - readBlock;
    _BlockLock lock(*this, w);
    uint8_t* block = _block(w);
    const uint32_t endFrame = word(block, endFrameWord);
    if (endFrame > dataSize)
        throw PInternalError(formatString("CommSharedMemory '%s': endFrame=%u out of block", name.c_str(), endFrame).c_str());
    const size_t free = dataSize - endFrame;
    if (free < _CommSharedMemChunk::minRoom) {
        word(block, controlFlagWord) |= controlWriterWaiting;
        return false;
    }
    if (endFrame == 0)
        wroteIntoEmpty = true;
    const _CommMsg& msg = slot.msg;
    const size_t offset = static_cast<size_t>(slot.sentOffset);
    uint8_t chunkFlags;
    const size_t n = slot.nextChunk(free - _CommSharedMemChunk::headerSize, chunkFlags);
    if (!(chunkFlags & _CommSharedMemChunk::last))
        word(block, controlFlagWord) |= controlWriterWaiting;

    uint8_t* out = dataOf(block) + endFrame;
    _CommSharedMemChunk::of(msg, chunkFlags, muxEnabled, n).compose(out, true);
    out += _CommSharedMemChunk::headerSize;
    size_t from = offset;
    if (offset == 0 && (msg.flags & _CommMsg::flagIdPatch)) {
        _CommSharedMemChunk::composeOverride(out, msg);
        out += 8;
        from += 8;
    }
    if (offset + n > from)
        memcpy(out, msg.body._readPtr() + from, offset + n - from);
    word(block, endFrameWord) = endFrame + static_cast<uint32_t>(_CommSharedMemChunk::headerSize + n);
    return slot.advance(n, chunkFlags);
}

void CommSharedMemory::_signalWritten(bool wroteIntoEmpty)
{
    if (wroteIntoEmpty)
        objects.signal(_wroteEvent());
}

void CommSharedMemory::peerReadData()
{
    PLock lock(mutex);
    if (!_initialised("peerReadData"))
        return;
    bool wroteIntoEmpty = false;
    bool stop = false;
    for (int p = _CommMsg::numPriorities - 1; p >= 0 && !stop; --p) {
        if (outSlots[p].sentOffset >= 0 && !_writeChunk(outSlots[p], wroteIntoEmpty))
            break;
        while (!queue.empty() && queue.peek().priority == p && outSlots[p].sentOffset < 0) {
            _CommMsg next;
            _takeFront(next);
            if (!_startSlot(next, wroteIntoEmpty)) {
                stop = true;
                break;
            }
        }
    }
    _signalWritten(wroteIntoEmpty);
}

int CommSharedMemory::getMessage(_CommMsg& msg)
{
    PLock lock(mutex);
    if (!_initialised("getMessage"))
        return -1;
    bool delivered = false;
    bool emptied = false;
    {
        _BlockLock blockLock(*this, readBlock);
        uint8_t* block = _block(readBlock);
        const uint32_t control = word(block, controlFlagWord);
        const uint32_t endFrame = word(block, endFrameWord);
        if (endFrame == 0)
            return (control & controlOpen) ? 0 : -1;
        uint32_t beginFrame = word(block, beginFrameWord);
        auto corrupt = [&]() {
            return PInternalError(formatString("CommSharedMemory '%s': invalid chunk in block %d (beginFrame=%u, "
                                               "endFrame=%u)",
                                               name.c_str(), readBlock, beginFrame, endFrame)
                                      .c_str());
        };
        if (endFrame > dataSize || beginFrame >= endFrame)
            throw corrupt();
        const uint8_t* chunkAt = dataOf(block) + beginFrame;
        if (chunkAt[0] & _CommSharedMemChunk::closeMarker)
            return -1;
        if (!(chunkAt[0] & _CommSharedMemChunk::last) && !(control & controlOpen))
            return -1;
        if (endFrame - beginFrame < _CommSharedMemChunk::headerSize)
            throw corrupt();
        _CommSharedMemChunk chunk;
        chunk.parse(chunkAt, true);
        if (endFrame - beginFrame - _CommSharedMemChunk::headerSize < chunk.length)
            throw corrupt();
        _CommMsg& in = inSlots[chunk.slot()];
        chunk.beginMessage(in, muxEnabled);
        if (chunk.length)
            memcpy(_CommSharedMemChunk::grow(in, chunk.length, maxMessageSize),
                   chunkAt + _CommSharedMemChunk::headerSize, chunk.length);
        beginFrame += static_cast<uint32_t>(_CommSharedMemChunk::headerSize + chunk.length);
        if (chunk.chunkFlags & _CommSharedMemChunk::last) {
            msg.moveAssign(in);
            in.body._release();
            delivered = true;
        }
        if (beginFrame == endFrame) {
            beginFrame = 0;
            word(block, endFrameWord) = 0;
            if (word(block, controlFlagWord) & controlWriterWaiting) {
                word(block, controlFlagWord) &= ~uint32_t(controlWriterWaiting);
                emptied = true;
            }
        }
        word(block, beginFrameWord) = beginFrame;
        if (emptied)
            objects.signal(_freedEvent());
    }
    return delivered ? 1 : 0;
}

void CommSharedMemory::closeSharedMemory()
{
    PLock lock(mutex);
    if (!_initialised("closeSharedMemory"))
        return;
    if (!multiConnection) {
        const int w = 1 - readBlock;
        {
            _BlockLock blockLock(*this, w);
            uint8_t* block = _block(w);
            const uint32_t endFrame = word(block, endFrameWord);
            if (endFrame < dataSize) {
                dataOf(block)[endFrame] = _CommSharedMemChunk::closeMarker;
                word(block, endFrameWord) = endFrame + 1;
            }
            else
                // No room for the marker: a closed block tells the peer as well, once it has
                // taken the last whole message.
                word(block, controlFlagWord) &= ~uint32_t(controlOpen);
        }
        objects.signalClosing(_wroteEvent(), name);
    }
    clearEverything();
}

void CommSharedMemory::forceDisconnectSharedMem()
{
    PLock lock(mutex);
    if (!initObject)
        return;
    PLog("forceDisconnectSharedMem %s - after lock(): readBlock = %d, multiConnection=%s, sharedAddres=%p",
         name.c_str(), readBlock, multiConnection ? "true" : "false", static_cast<void*>(objects.region()));
    if (objects.region()) {
        if (!multiConnection) {
            {
                _BlockLock lock0(*this, 0);
                std::unique_ptr<_BlockLock> lock1;
                if (!singleLock)
                    lock1 = std::make_unique<_BlockLock>(*this, 1);
                word(_block(0), controlFlagWord) = 0;
                word(_block(1), controlFlagWord) = 0;
                lock1.reset();
            }
            objects.signalClosing(_CommSharedMemObjects::read0, name);
            objects.signalClosing(_CommSharedMemObjects::read1, name);
        }
        else if (readBlock == 0) {
            _BlockLock lock0(*this, 0);
            word(_block(0), controlFlagWord) = 0;
        }
    }
    clearEverything();
}

void CommSharedMemory::clearEverything()
{
    PLock lock(mutex);
    initObject = false;
    try {
        objects.close();
    } catch (const PError& err) {
        PLog("CommSharedMemory::clearEverything error - '%s'. Ignored", err.message());
    }
    PLog("clearEverything %s", name.c_str());
    multiConnection = false;
}

void CommSharedMemory::dump()
{
    PLock lock(mutex);
    if (!initObject) {
        PLog("Dump=== Object not initialized");
        return;
    }
    uint8_t* block = _block(0);
    PLog("Dump=== CommSharedMemory '%s': queue.size=%d, controlFlag=%x, beginFrame=%d, endFrame=%d", name.c_str(),
         static_cast<int>(queue.size()), word(block, controlFlagWord), static_cast<int>(word(block, beginFrameWord)),
         static_cast<int>(word(block, endFrameWord)));
}
