// Messages as blocks: the prioritised write side and the reassembling read side.
#include <algorithm>
#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
constexpr uint8_t flagFirst = 0x80;
constexpr uint8_t flagLast = 0x40;
constexpr uint8_t kindMask = 0x3F;
constexpr int kindData = 1;
constexpr int kindKeepAlive = 2;
constexpr uint8_t typeRawKeepAlive = 0xFF;
constexpr uint32_t msgSizeField = 4;
constexpr uint32_t keepAlivePacketSize = 6;
// Blocks gathered before one write: a message of this size leaves in one write, so no tail of it
// waits for the peer's acknowledgement of the part before.
constexpr uint32_t writeBatchBytes = 128 * 1024;
} // namespace

void Stream0ProtocolHandlerBase::_resetBlocks()
{
    queue.clear();
    for (WriteSlot& slot : writeSlots) {
        slot.msg = _CommMsg();
        slot.progress = -1;
    }
    for (ReadSlot& slot : readSlots) {
        slot.msg = _CommMsg();
        slot.declaredSize = 0;
    }
    writeBuf.reset();
    writeBufSize = 0;
    writeStart = writeEnd = writeInFlight = 0;
    readBuf.reset();
    readBufSize = 0;
    readPhase = 0;
    readBlockLength = 0;
    timeInQueue = 0;
}

uint32_t Stream0ProtocolHandlerBase::_dataHeaderSize() const
{
    return muxEnabled ? 10 : 4;
}

uint8_t* Stream0ProtocolHandlerBase::_reserveBlock(uint32_t& n, int kind, bool first, bool& last)
{
    const uint32_t capacity = std::max(blockSize, writeBatchBytes);
    if (!writeBuf || writeBufSize < capacity) {
        writeBuf = std::make_unique<uint8_t[]>(capacity);
        writeBufSize = capacity;
        writeStart = writeEnd = writeInFlight = 0;
    }
    const uint32_t reserved = headerSize + (first ? msgSizeField : 0);
    const uint32_t asked = n;
    uint32_t length;
    if (uint64_t(n) + reserved > blockSize) {
        n = blockSize - reserved;
        last = false;
        length = blockSize;
    } else {
        last = true;
        length = n + headerSize;
    }
    if (writeBufSize - writeEnd < length)
        return nullptr;
    uint8_t* p = writeBuf.get() + writeEnd;
    if (headerSize == 5) {
        write_u32_be(p, length);
        p += 4;
    } else {
        write_u16_be(p, uint16_t(length));
        p += 2;
    }
    *p++ = uint8_t((first ? flagFirst : 0) | (kind & kindMask) | (last ? flagLast : 0));
    if (first && !last) {
        write_u32_be(p, asked);
        p += msgSizeField;
    }
    writeEnd += length;
    ++blocksSent;
    return p;
}

bool Stream0ProtocolHandlerBase::_writeFirstBlock(int level)
{
    WriteSlot& slot = writeSlots[level];
    if (slot.progress < 0)
        throw PInternalError("Offset");
    _CommMsg& msg = slot.msg;
    const uint8_t* body = msg.body._readPtr();
    const size_t bodySize = msg.body._size();
    bool last;
    if (msg.type == typeRawKeepAlive) {
        uint32_t n = uint32_t(bodySize);
        uint8_t* p = _reserveBlock(n, kindKeepAlive, true, last);
        if (!p)
            return false;
        memcpy(p, body, n);
        msg.body._release();
        slot.progress = -1;
        return true;
    }
    const uint32_t dataHeader = _dataHeaderSize();
    if (bodySize > UINT32_MAX - dataHeader)
        throw PInternalError("Body size");
    uint32_t n = uint32_t(bodySize) + dataHeader;
    uint8_t* p = _reserveBlock(n, kindData, true, last);
    if (!p)
        return false;
    *p++ = uint8_t(level & 0x0F);
    write_u16_be(p, msg.flags);
    p[2] = msg.type;
    p += 3;
    if (muxEnabled) {
        write_u16_be(p, msg.mux);
        write_u32_be(p + 2, msg.muxChannelId);
        p += 6;
    }
    const uint32_t part = n - dataHeader;
    if (msg.flags & _CommMsg::flagIdPatch) {
        // The body is shared by several receivers: this one's ids go in its first 8 bytes.
        if (part < 8)
            throw PInternalError("Body size");
        write_u32_be(p, msg.recvId);
        write_u32_be(p + 4, msg.sendId);
        memcpy(p + 8, body + 8, part - 8);
    } else {
        memcpy(p, body, part);
    }
    if (last) {
        msg.body._release();
        slot.progress = -1;
        return true;
    }
    slot.progress = int32_t(part);
    return false;
}

bool Stream0ProtocolHandlerBase::_writeNextBlock(int level)
{
    WriteSlot& slot = writeSlots[level];
    const size_t bodySize = slot.msg.body._size();
    if (slot.progress <= 0 || size_t(slot.progress) > bodySize)
        throw PInternalError("Offset");
    uint32_t n = uint32_t(bodySize - size_t(slot.progress)) + 1;
    bool last;
    uint8_t* p = _reserveBlock(n, kindData, false, last);
    if (!p)
        return false;
    *p++ = uint8_t(level & 0x0F);
    memcpy(p, slot.msg.body._readPtr() + slot.progress, n - 1);
    if (last) {
        slot.msg.body._release();
        slot.progress = -1;
        return true;
    }
    slot.progress += int32_t(n - 1);
    return false;
}

bool Stream0ProtocolHandlerBase::_beginMsg(_CommMsg& msg)
{
    WriteSlot& slot = writeSlots[msg.priority];
    if (slot.progress >= 0)
        throw PInternalError("Offset");
    slot.msg = std::move(msg);
    slot.progress = 0;
    return _writeFirstBlock(slot.msg.priority);
}

void Stream0ProtocolHandlerBase::_takeFront(_CommMsg& msg)
{
    msg = std::move(static_cast<_CommMsg&>(queue.peek()));
    timeInQueue = queue.dropFront();
}

bool Stream0ProtocolHandlerBase::_frontSlotIdle()
{
    return !queue.empty() && writeSlots[queue.peek().priority].progress < 0;
}

void Stream0ProtocolHandlerBase::_checkPriority(const _CommMsg& msg) const
{
    if (msg.priority >= _CommMsg::numPriorities)
        throw PInternalError("Priority");
}

void Stream0ProtocolHandlerBase::_writeMsg(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg)
{
    _checkReady();
    _checkPriority(msg);
    _writeDueRequest("_writeMsg  keepAlive - sent history exceeded! counter=%d, now=%u Timeout = %u, "
                     "lastReceived=%u, last round trip=%u, Avg=%u");
    msg.mux = mux;
    msg.muxChannelId = muxChannelId;
    if (writeSlots[msg.priority].progress >= 0) {
        queue.push(msg);
        return;
    }
    _CommMsg chosen;
    if (queue.empty() || queue.peek().priority < msg.priority) {
        chosen = std::move(msg);
    } else {
        queue.push(msg);
        if (!_frontSlotIdle())
            return;
        _takeFront(chosen);
    }
    _beginLoop(chosen);
}

void Stream0ProtocolHandlerBase::_storeMsg(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg)
{
    _checkReady();
    _checkPriority(msg);
    msg.mux = mux;
    msg.muxChannelId = muxChannelId;
    queue.push(msg);
}

void Stream0ProtocolHandlerBase::_flushMsg()
{
    _checkReady();
    if (queue.empty())
        return;
    _writeDueRequest("_flushMsg keepAlive - sent history exceeded! counter=%d, Now=%u, Timeout = %u, "
                     "lastReceived=%u, last round trip=%u, Avg=%u");
    if (!_frontSlotIdle()) {
        _startWriteIfIdle();
        return;
    }
    _CommMsg chosen;
    _takeFront(chosen);
    _beginLoop(chosen);
}

void Stream0ProtocolHandlerBase::_beginLoop(_CommMsg& first)
{
    bool whole = _beginMsg(first);
    while (whole && _frontSlotIdle()) {
        _CommMsg next;
        _takeFront(next);
        whole = _beginMsg(next);
    }
    _startWriteIfIdle();
}

void Stream0ProtocolHandlerBase::_startWriteIfIdle()
{
    if (writeInFlight != 0)
        return;
    _fillWriteBuffer();
    if (writeEnd == writeStart)
        return;
    if (_writeBuffered())
        _writeCompleted();
}

bool Stream0ProtocolHandlerBase::_writeBuffered()
{
    writeInFlight = writeEnd;
    const size_t done = complete.write(writeBuf.get() + writeStart, writeEnd - writeStart);
    bytesSent += uint32_t(done);
    return done != 0;
}

void Stream0ProtocolHandlerBase::_fillWriteBuffer()
{
    uint32_t before;
    do {
        before = writeEnd;
        _refillPass();
    } while (writeEnd != before);
}

bool Stream0ProtocolHandlerBase::_refill()
{
    _fillWriteBuffer();
    if (writeEnd == writeStart) {
        compressed.flush();
        return false;
    }
    return true;
}

// One block of each level that has one, the highest first, as far as the buffer holds them.
void Stream0ProtocolHandlerBase::_refillPass()
{
    for (int level = _CommMsg::numPriorities - 1; level >= 0; --level) {
        const int32_t progress = writeSlots[level].progress;
        if (progress == 0 && !_writeFirstBlock(level))
            break;
        if (progress > 0 && !_writeNextBlock(level))
            break;
        bool whole = true;
        while (whole && !queue.empty() && queue.peek().priority == level) {
            _CommMsg next;
            _takeFront(next);
            whole = _beginMsg(next);
        }
        if (!whole)
            break;
    }
}

void Stream0ProtocolHandlerBase::_writeCompleted()
{
    for (;;) {
        _noteWrite();
        if (writeInFlight == 0)
            throw PInternalError("Blocked");
        writeStart = writeInFlight;
        writeInFlight = 0;
        if (writeStart == writeEnd) {
            writeStart = writeEnd = 0;
            if (!_refill())
                return;
        } else {
            _fillWriteBuffer();
        }
        if (!_writeBuffered())
            return;
    }
}

bool Stream0ProtocolHandlerBase::_writeRaw(const uint8_t* bytes, uint32_t n)
{
    if (uint64_t(n) > uint64_t(blockSize) + headerSize)
        throw PInternalError("Size");
    bool last;
    uint32_t reserved = n;
    uint8_t* p = _reserveBlock(reserved, kindKeepAlive, true, last);
    if (!p) {
        CommMsgBody body;
        body._composeFixedBlock(bytes, n);
        _CommMsg msg(typeRawKeepAlive, _CommMsg::numPriorities - 1, body);
        queue.push(msg);
        return false;
    }
    memcpy(p, bytes, reserved);
    if (writeInFlight != 0)
        return false;
    return _writeBuffered();
}

void Stream0ProtocolHandlerBase::_rawWrittenAtOnce()
{
    writeStart = writeInFlight;
    writeInFlight = 0;
    if (writeStart != 0 && writeStart == writeEnd)
        writeStart = writeEnd = 0;
}

void Stream0ProtocolHandlerBase::startRead()
{
    if (protocol < 3)
        throw PInternalError("Invalid protocol");
    readPhase = 0;
    if (!readBuf || readBufSize < blockSize) {
        readBuf = std::make_unique<uint8_t[]>(blockSize);
        readBufSize = blockSize;
    }
    if (_readBytes(0, headerSize))
        _readCompleted();
}

bool Stream0ProtocolHandlerBase::_readBytes(uint32_t at, uint32_t n)
{
    const size_t done = complete.read(readBuf.get() + at, n);
    bytesReceived += uint32_t(done);
    return done != 0;
}

void Stream0ProtocolHandlerBase::_readCompleted()
{
    for (;;) {
        _noteRead();
        if (readPhase == 0) {
            ++blocksReceived;
            if (protectionLimit != 0 && blocksReceived > protectionLimit)
                throw PInternalError("Stream0ProtocolHandler: Read - protection counter");
            const uint8_t* p = readBuf.get();
            const uint32_t length = headerSize == 5 ? read_u32_be(p) : read_u16_be(p);
            if (length < headerSize || length > blockSize) {
                _log("sz = %d, max = %d", int(length), int(blockSize));
                throw PInternalError("Stream0ProtocolHandler: Read - invalid block size");
            }
            readBlockLength = length;
            readPhase = 1;
            // A block of the header alone is malformed; parsing it says why.
            if (length > headerSize && !_readBytes(headerSize, length - headerSize))
                return;
        } else if (readPhase == 1) {
            _parseBlock(readBlockLength);
            readPhase = 0;
            if (!_readBytes(0, headerSize))
                return;
        } else {
            return;
        }
    }
}

void Stream0ProtocolHandlerBase::_parseBlock(uint32_t length)
{
    const uint8_t* p = readBuf.get() + headerSize - 1;
    const uint8_t* end = readBuf.get() + length;
    const uint8_t flags = *p++;
    uint64_t msgSize = 0;
    if (flags & flagFirst) {
        if (flags & flagLast) {
            msgSize = length - headerSize;
        } else {
            if (end - p < ptrdiff_t(msgSizeField))
                throw PInternalError("Stream0ProtocolHandler: End of first block of message");
            msgSize = read_u32_be(p);
            p += msgSizeField;
        }
        _checkSizeLimit(msgSize);
    }
    _checkRateLimit();
    if ((flags & kindMask) != kindData) {
        if (end - p < ptrdiff_t(keepAlivePacketSize))
            throw PInternalError("Stream0ProtocolHandler: End of keepalive message");
        _keepAliveReceived(p);
        return;
    }
    _parseData(p, end, flags, msgSize);
}

void Stream0ProtocolHandlerBase::_parseData(const uint8_t* p, const uint8_t* end, uint8_t flags, uint64_t msgSize)
{
    if (p >= end)
        throw PInternalError("Stream0ProtocolHandler: End of data frame header");
    const int level = *p & 0x0F;
    ReadSlot& slot = readSlots[level];
    if (flags & flagFirst) {
        if (slot.declaredSize != 0)
            throw PInternalError("Stream0ProtocolHandler: Unexpected first block");
        if (end - p < 4)
            throw PInternalError("Stream0ProtocolHandler: End of data frame header of the first block");
        _CommMsg& msg = slot.msg;
        msg = _CommMsg();
        msg.priority = uint8_t(level);
        msg.flags = read_u16_be(p + 1);
        msg.type = p[3];
        p += 4;
        if (muxEnabled) {
            if (end - p < 6)
                throw PInternalError("Stream0ProtocolHandler: End of data frame header of the first block (mux)");
            msg.mux = read_u16_be(p);
            msg.muxChannelId = read_u32_be(p + 2);
            p += 6;
        }
        const uint32_t dataHeader = _dataHeaderSize();
        if (msgSize <= dataHeader)
            throw PInternalError("Stream0ProtocolHandler: Invalid message size");
        // The body grows with the blocks that arrive; the declared size only bounds it.
        slot.declaredSize = msgSize - dataHeader;
    } else {
        if (slot.declaredSize == 0)
            throw PInternalError("Stream0ProtocolHandler: Unexpected next block");
        ++p;
    }
    const size_t n = size_t(end - p);
    CommMsgBody& body = slot.msg.body;
    if (body._size() + n > slot.declaredSize)
        throw PInternalError("Stream0ProtocolHandler: Message exceeds declared size");
    if (n != 0)
        memcpy(body._append(n), p, n);
    if (!(flags & flagLast))
        return;
    const uint64_t actual = body._size();
    const uint64_t declared = slot.declaredSize;
    if (actual != declared) {
        // A message cut short by its sender is not the message it announced.
        PLog("Stream0ProtocolHandler: Actual message size %u differs from declared size %u", uint32_t(actual),
             uint32_t(declared));
        char text[128];
        snprintf(text, sizeof(text), "Stream0ProtocolHandler: Actual message size %u differs from declared size %u",
                 uint32_t(actual), uint32_t(declared));
        throw PInternalError(text);
    }
    _CommMsg msg = std::move(slot.msg);
    slot.msg = _CommMsg();
    slot.declaredSize = 0;
    _deliver(msg.mux, msg.muxChannelId, msg);
}
