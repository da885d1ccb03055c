#include "commextlib/_commextthreadcomm.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <type_traits>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commhttphead.h"
#include "rovazuz2a/commhttptext.h"

namespace
{
// Read states of a slot.
enum : int32_t
{
    readHeadDone = 0, // head complete, or the message complete, or paused until the application is done
    readReset = 1,
    readHead = 2,
    readSized = 3,
    readChunkLine = 4,
    readChunkData = 5,
    readToClose = 6,
    readTrailer = 7, // the lines after the last chunk, up to the empty one
};
}

// Everything of a running thread: the poller and one record per poller slot (slot 0 is the
// queue's vizu, so record 0 stays free).
template <class Conn, class Msg>
class _CommExtThreadComm<Conn, Msg>::_Loop
{
public:
    _Loop(_CommExtThreadComm& thread_) : thread(thread_), mgr(thread_.mgr), poller(thread_.queue.getSocket())
    {
        for (Record& r : records) {
            r.msg.maxHeadSize = thread.limits.maxHeadSize;
            r.msg.clear();
        }
    }

    void run();

private:
    // One socket slot: the byte layers over the poller slot and the HTTP framing state.
    struct Record
    {
        uint32_t channelId = 0;
        uint32_t connId = 0;
        std::shared_ptr<_CommExtConnShare> share; // null when the slot is free
        _CommRWPlain<PMultiSocketRW> plain;
        _CommCompressedCommunicator link{plain};
        _CommCompleteCommunicator complete{link};
        bool inUse = false;

        bool writing = false;
        bool reading = false;
        bool awaitingApp = false; // the stored message is not handled yet: reading pauses
        int32_t state = readReset;
        size_t remainder = 0; // of an exact read
        uint32_t trailerSize = 0;
        // Bytes read after a trailer: the start of the next message, parsed when reading resumes.
        size_t carryOffset = 0;
        size_t carryLen = 0;
        PBlock writeBlock;
        PBlock body;
        PString chunkLine;
        uint8_t buffer[readPiece];
        Msg msg;
    };

    enum Where
    {
        wherePlace,
        whereWrite,
        whereRead,
        whereWriteEvent,
    };

    // false once the thread is to end.
    bool _queueMessage();
    bool _placeSocket(_CommMsg& msg);
    void _forEvent(int slot, Where where, void (_Loop::*handler)(Record&, int));
    void _fail(int slot, Where where, const char* text);
    // false once the thread is to end.
    bool _closeSlot(int slot);

    void _startRead(Record& r, int slot);
    void _readNext(Record& r, int slot);
    void _onBytes(Record& r, int slot, size_t n);
    void _onHead(Record& r, int slot, size_t n);
    void _onSized(Record& r, int slot, const uint8_t* rest, size_t restSize);
    void _onChunks(Record& r, int slot, const uint8_t* data, size_t len);
    void _onTrailer(Record& r, int slot, const uint8_t* data, size_t len);
    void _onToClose(Record& r, const uint8_t* data, size_t len);
    // Stores the message in the connection; false when the connection has gone.
    bool _store(Record& r, PBlock* reply, bool& post);
    void _messageComplete(Record& r, int slot);
    void _startWrite(Record& r, int slot);
    void _writeDone(Record& r);
    void _onReadCompleted(Record& r, int slot);
    void _onWriteCompleted(Record& r, int slot);
    void _onMessageHandled(Record& r, int slot);
    void _appendBody(Record& r, const uint8_t* data, size_t n);
    // Bytes read at once into the record's buffer, 0 when the read waits for the poller.
    size_t _readPiece(Record& r) { return r.link.readIncomplete(r.buffer, readPiece); }
    void _resetRecord(Record& r);

    // A response without Content-Length or chunked encoding ends with the connection; a request
    // without them has no more body than what came with its head.
    static constexpr bool readsToClose = std::is_same_v<Msg, CommHttpResponse>;

    _CommExtThreadComm& thread;
    CommExtThreadManager& mgr;
    PMultiSocketRW poller;
    Record records[PMultiSocketRW::maxSlots];
};

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::run()
{
    try {
        auto loop = std::make_unique<_Loop>(*this);
        loop->run();
    } catch (const PError& e) {
        PLogAndEcho("_CommExtThreadComm[ %d ] last hope catch: %s", threadIndex, e.message());
    } catch (const std::exception& e) {
        PLogAndEcho("_CommExtThreadComm[ %d ] last hope STD exception catch: %s", threadIndex, e.what());
    } catch (...) {
        PLogAndEcho("_CommExtThreadComm[ %d ] last hope ... catch", threadIndex);
    }
    exiting = true;
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::run()
{
    for (;;) {
        if (thread.queue.size() > 0) {
            if (!_queueMessage())
                return;
            continue;
        }
        int slot = 0;
        switch (poller.wait(slot, -1)) {
        case PMultiSocketRW::waitWoken:
            if (!_queueMessage())
                return;
            break;
        case PMultiSocketRW::waitRecv:
            _forEvent(slot, whereRead, &_Loop::_onReadCompleted);
            break;
        case PMultiSocketRW::waitSend:
            _forEvent(slot, whereWriteEvent, &_Loop::_onWriteCompleted);
            break;
        case PMultiSocketRW::waitFailed:
            if (!_closeSlot(slot))
                return;
            break;
        default:
            break;
        }
    }
}

template <class Conn, class Msg>
bool _CommExtThreadComm<Conn, Msg>::_Loop::_queueMessage()
{
    _CommMsg msg;
    const int rc = thread.queue.waitPop(msg, 0);
    if (rc == 1) {
        PLog("_CommExtThreadComm[ %d ] shutdown - exiting", thread.threadIndex);
        poller.removeAll();
        return false;
    }
    if (rc != 0)
        return true;
    if (msg.type == 0 && msg.slot == CommExtThreadManager::newConnectionSlot)
        return _placeSocket(msg);
    const int slot = msg.slot;
    PASSERT(slot < PMultiSocketRW::maxSlots);
    Record& r = records[slot];
    if (msg.channelId != r.channelId) {
        PLog(msg.type == 0 ? "_CommExtThreadComm[ %d ][ %d ]: forceDisconnect obsolete channelId=%08X - ignored"
                           : "_CommExtThreadComm[ %d ][ %d ]: message to obsolete channelId=%08X - ignored",
             thread.threadIndex, slot, msg.channelId);
        return true;
    }
    if (msg.type == 0)
        poller.forceSlotFailure(slot, "forceDisconnect received", static_cast<int>(forcedCode));
    else if (msg.type == CommExtThreadManager::messageHandledType)
        _forEvent(slot, whereRead, &_Loop::_onMessageHandled);
    else
        _forEvent(slot, whereWrite, &_Loop::_startWrite);
    return true;
}

template <class Conn, class Msg>
bool _CommExtThreadComm<Conn, Msg>::_Loop::_placeSocket(_CommMsg& msg)
{
    CommMsgParser parser(msg.body);
    uint32_t connId = 0;
    parser.parseUINT32(connId);
    std::shared_ptr<_CommExtConnShare> share = mgr._findShare(connId);
    int slot = -1;
    bool found = false;
    PString failure;
    if (share) {
        try {
            PLock guard(share->lock);
            if (_CommExtPhysConnection* conn = share->conn) {
                found = true;
                slot = poller.addSocket(conn->sock);
                conn->sock = -1;
                Record& r = records[slot];
                _resetRecord(r);
                r.share = share;
                r.inUse = true;
                r.connId = connId;
                r.plain.init(poller, slot);
                PLog("_CommExtThreadComm[ %d ][ %d ]: Socket placed to slot", thread.threadIndex, slot);
                r.channelId = mgr._nextChannelId();
                mgr._setConnectionPlace(*conn, thread.threadIndex, slot, r.channelId);
            }
        } catch (const PError& e) {
            _fail(slot, wherePlace, e.message());
            failure = e.message();
        }
    }
    if (!found)
        PLog("_CommExtThreadComm[ %d ] connection %x not found", thread.threadIndex, connId);
    else if (slot < 0)
        mgr.postClosed(connId, static_cast<int32_t>(slotFailedCode), failure.c_str());
    if (slot < 0) {
        // The slot counted for this connection is free again.
        if (mgr._slotReleased(thread.threadIndex)) {
            PLog("Exiting _CommExtThreadComm[ %d ]", thread.threadIndex);
            return false;
        }
        return true;
    }
    mgr.postConnected(connId);
    _forEvent(slot, wherePlace, &_Loop::_startRead);
    return true;
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_forEvent(int slot, Where where, void (_Loop::*handler)(Record&, int))
{
    try {
        (this->*handler)(records[slot], slot);
    } catch (const PError& e) {
        _fail(slot, where, e.message());
    }
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_fail(int slot, Where where, const char* text)
{
    static const char* const formats[] = {
        "_CommExtThreadComm[ %d ][ %d ] exception/2: %s",
        "_CommExtThreadComm[ %d ][ %d ] exception/3: %s",
        "_CommExtThreadComm[ %d ][ %d ] exception/rd: %s",
        "_CommExtThreadComm[ %d ][ %d ] exception/wr: %s",
    };
    PLog(formats[where], thread.threadIndex, slot, text);
    if (slot > 0)
        poller.forceSlotFailure(slot, text, static_cast<int>(slotFailedCode));
}

template <class Conn, class Msg>
bool _CommExtThreadComm<Conn, Msg>::_Loop::_closeSlot(int slot)
{
    Record& r = records[slot];
    const int code = poller.errCode(slot);
    PString text(poller.errWhere(slot));
    text.append(" : ").append(poller.errText(slot));
    bool alive = false;
    {
        PLock guard(r.share->lock);
        if (Conn* conn = static_cast<Conn*>(r.share->conn)) {
            alive = true;
            // A body read until the close is the whole message.
            if (code == 0 && r.state == readToClose) {
                conn->_storeMessage(r.msg);
                conn->body.moveFrom(r.body);
                r.state = readHeadDone;
                mgr.postMessageReceived(r.connId);
            }
        }
    }
    PLog("_CommExtThreadComm[ %d ][ %d ]: closed: error %x - %s", thread.threadIndex, slot, code, text.c_str());
    poller.removeSocket(slot);
    {
        PLock guard(r.share->lock);
        if (r.share->conn)
            mgr._setConnectionPlace(*r.share->conn, -1, -1, 0);
    }
    if (alive)
        mgr.postClosed(r.connId, code, text.c_str());
    _resetRecord(r);
    r.share.reset();
    r.inUse = false;
    r.connId = 0;
    r.channelId = mgr._nextChannelId();
    if (mgr._slotReleased(thread.threadIndex)) {
        PLog("Exiting _CommExtThreadComm[ %d ]", thread.threadIndex);
        return false;
    }
    return true;
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_resetRecord(Record& r)
{
    r.complete.reset();
    r.link.reset();
    r.writing = false;
    r.reading = false;
    r.awaitingApp = false;
    r.state = readReset;
    r.remainder = 0;
    r.trailerSize = 0;
    r.carryLen = 0;
    r.writeBlock.alloc(0);
    r.body.alloc(0);
    r.chunkLine.clear();
    r.msg.clear();
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_startRead(Record& r, int slot)
{
    PASSERT(!r.reading && r.share);
    r.remainder = 0;
    r.reading = true;
    r.state = readHead;
    r.body.alloc(0);
    r.msg.clear();
    if (r.carryLen) {
        const size_t n = r.carryLen;
        r.carryLen = 0;
        std::memmove(r.buffer, r.buffer + r.carryOffset, n);
        _onBytes(r, slot, n);
        return;
    }
    if (size_t n = _readPiece(r))
        _onBytes(r, slot, n);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_readNext(Record& r, int slot)
{
    if (!r.awaitingApp && !r.reading)
        _startRead(r, slot);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onMessageHandled(Record& r, int slot)
{
    r.awaitingApp = false;
    _readNext(r, slot);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onBytes(Record& r, int slot, size_t n)
{
    PASSERT(r.reading);
    switch (r.state) {
    case readHead:
        _onHead(r, slot, n);
        break;
    case readSized:
        PASSERT(n == r.remainder);
        r.remainder = 0;
        _messageComplete(r, slot);
        break;
    case readChunkLine:
        PASSERT(r.remainder == 0);
        _onChunks(r, slot, r.buffer, n);
        break;
    case readChunkData:
        PASSERT(n == r.remainder);
        r.remainder = 0;
        r.state = readChunkLine;
        _onChunks(r, slot, nullptr, 0);
        break;
    case readToClose:
        PASSERT(r.remainder == 0);
        _onToClose(r, r.buffer, n);
        break;
    case readTrailer:
        _onTrailer(r, slot, r.buffer, n);
        break;
    default:
        break;
    }
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onHead(Record& r, int slot, size_t n)
{
    for (;;) {
        const uint8_t* p = r.buffer;
        if (r.msg.parse(p, n)) {
            r.state = readHeadDone;
            const uint8_t* end = r.buffer + n;
            _onSized(r, slot, p, static_cast<size_t>(end - p));
            return;
        }
        n = _readPiece(r);
        if (n == 0)
            return;
    }
}

// Chooses the body's framing once the head is complete; rest is what followed the head.
template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onSized(Record& r, int slot, const uint8_t* rest, size_t restSize)
{
    if (const char* contentLength = r.msg.getHeader("Content-Length")) {
        r.state = readSized;
        uint32_t length = 0;
        const char* after = CommHttpText::parseDecimal(contentLength, thread.limits.maxBodySize, length);
        if (!after || *after)
            throw PInternalError("CommExtHttp: invalid Content-Length or body too large");
        // Bytes past the body are dropped.
        const size_t copied = std::min<size_t>(restSize, length);
        uint8_t* dst = r.body.alloc(length);
        if (copied)
            std::memcpy(dst, rest, copied);
        if (copied == length) {
            _messageComplete(r, slot);
            return;
        }
        r.remainder = length - copied;
        if (r.complete.read(dst + copied, r.remainder) != 0) {
            r.remainder = 0;
            _messageComplete(r, slot);
        }
        return;
    }
    const char* encoding = r.msg.getHeader("Transfer-Encoding");
    if (encoding && PString::compareIgnoreCase(encoding, "chunked") == 0) {
        r.state = readChunkLine;
        _onChunks(r, slot, rest, restSize);
        return;
    }
    if (readsToClose) {
        r.state = readToClose;
        _onToClose(r, rest, restSize);
        return;
    }
    _appendBody(r, rest, restSize);
    _messageComplete(r, slot);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_appendBody(Record& r, const uint8_t* data, size_t n)
{
    if (n > thread.limits.maxBodySize - std::min<size_t>(r.body.size(), thread.limits.maxBodySize))
        throw PInternalError("CommExtHttp: body too large");
    if (n)
        std::memcpy(r.body._realloc(n), data, n);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onToClose(Record& r, const uint8_t* data, size_t len)
{
    for (;;) {
        _appendBody(r, data, len);
        len = _readPiece(r);
        if (len == 0)
            return;
        data = r.buffer;
    }
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onChunks(Record& r, int slot, const uint8_t* data, size_t len)
{
    PASSERT(r.state == readChunkLine);
    const uint32_t maxLine = thread.limits.maxChunkLine;
    for (;;) {
        if (len == 0) {
            r.remainder = 0;
            len = _readPiece(r);
            if (len == 0)
                return;
            data = r.buffer;
        }
        if (r.chunkLine.length() >= maxLine)
            throw PInternalError("CommExtHttp: chunk line too long");
        const size_t take = std::min<size_t>(len, maxLine - r.chunkLine.length());
        const uint8_t* start = data;
        const bool complete = CommHttpText::readLineCRLF(r.chunkLine, data, take);
        len -= static_cast<size_t>(data - start);
        if (!complete || r.chunkLine.isEmpty())
            continue; // the empty line is the one after chunk data
        uint32_t size = 0;
        const uint32_t room = thread.limits.maxBodySize - static_cast<uint32_t>(r.body.size());
        if (!CommHttpText::parseHex(r.chunkLine.c_str(), room, size))
            throw PInternalError("CommExtHttp: invalid chunk size or body too large");
        r.chunkLine.clear();
        if (size == 0) {
            r.state = readTrailer;
            _messageComplete(r, slot);
            _onTrailer(r, slot, data, len);
            return;
        }
        uint8_t* dst = r.body._realloc(size);
        r.state = readChunkData;
        const size_t copied = std::min<size_t>(len, size);
        std::memcpy(dst, data, copied);
        data += copied;
        len -= copied;
        if (copied < size) {
            r.remainder = size - copied;
            if (r.complete.read(dst + copied, r.remainder) == 0)
                return;
            r.remainder = 0;
        }
        r.state = readChunkLine;
    }
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onTrailer(Record& r, int slot, const uint8_t* data, size_t len)
{
    r.reading = true;
    for (;;) {
        if (len == 0) {
            len = _readPiece(r);
            if (len == 0)
                return;
            data = r.buffer;
        }
        if (!CommHttpHeadLines::readLine(r.chunkLine, r.trailerSize, thread.limits.maxHeadSize,
                                         "CommExtHttp: trailer too long", data, len))
            continue;
        const bool last = r.chunkLine.isEmpty();
        r.chunkLine.clear();
        if (last) {
            r.carryOffset = static_cast<size_t>(data - r.buffer);
            r.carryLen = len;
            r.reading = false;
            r.state = readHeadDone;
            r.trailerSize = 0;
            _readNext(r, slot);
            return;
        }
    }
}

template <class Conn, class Msg>
bool _CommExtThreadComm<Conn, Msg>::_Loop::_store(Record& r, PBlock* reply, bool& post)
{
    PLock guard(r.share->lock);
    Conn* conn = static_cast<Conn*>(r.share->conn);
    if (!conn)
        return false;
    conn->_storeMessage(r.msg);
    conn->body.moveFrom(r.body);
    post = conn->processMessageInThread(*reply);
    return true;
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_messageComplete(Record& r, int slot)
{
    PASSERT(r.remainder == 0);
    const bool trailer = r.state == readTrailer;
    r.reading = false;
    PBlock reply;
    bool post = true;
    if (!_store(r, &reply, post))
        return;
    if (post) {
        r.awaitingApp = true;
        mgr.postMessageReceived(r.connId);
    } else if (reply.size() > 0) {
        PASSERT(!r.writing);
        r.writing = true;
        r.writeBlock.moveFrom(reply);
        if (r.complete.write(r.writeBlock.ptr(), r.writeBlock.size()) != 0)
            _writeDone(r);
    }
    if (!trailer) {
        r.state = readHeadDone;
        _readNext(r, slot);
    }
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_startWrite(Record& r, int slot)
{
    (void)slot;
    PASSERT(!r.writing);
    {
        PLock guard(r.share->lock);
        Conn* conn = static_cast<Conn*>(r.share->conn);
        if (!conn)
            return;
        r.writeBlock.moveFrom(conn->requestBlock);
    }
    r.writing = true;
    if (r.writeBlock.size() == 0 || r.complete.write(r.writeBlock.ptr(), r.writeBlock.size()) != 0)
        _writeDone(r);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_writeDone(Record& r)
{
    PASSERT(r.writing);
    r.writing = false;
    r.writeBlock.alloc(0);
    mgr.postWritten(r.connId);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onReadCompleted(Record& r, int slot)
{
    PASSERT(r.reading);
    const _CommCompletion counts = r.link.completed(r.plain.asyncReadOk());
    if (r.state == readSized || r.state == readChunkData) {
        const _CommCompletion whole = r.complete.completed(counts);
        if (whole.first)
            _onBytes(r, slot, whole.first);
        return;
    }
    if (counts.first)
        _onBytes(r, slot, counts.first);
}

template <class Conn, class Msg>
void _CommExtThreadComm<Conn, Msg>::_Loop::_onWriteCompleted(Record& r, int slot)
{
    (void)slot;
    PASSERT(r.writing);
    const _CommCompletion whole = r.complete.completed(r.link.completed(r.plain.asyncWriteOk()));
    if (whole.second)
        _writeDone(r);
}

template class _CommExtThreadComm<CommExtHttpClientConnection, CommHttpResponse>;
template class _CommExtThreadComm<CommExtHttpServerConnection, CommHttpServerRequest>;
