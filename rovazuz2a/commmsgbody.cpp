#include "rovazuz2a/commmsgbody.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstring.h"

// Shared form: the lock lives at byte 0 of the buffer, the reference count at byte 64; the head
// room of a shared body is never below 72 bytes, so neither ever touches content.
static_assert(sizeof(PCriticalSection) <= 64, "the shared body's lock must fit in front of its count");

namespace
{
constexpr size_t sharedCountPos = 64;
constexpr size_t nestedHead = 5; // 0xFF and a 4-byte length
constexpr size_t wireLengthLimit = 0xFFFFFFFFu;

PCriticalSection& sharedLock(uint8_t* buffer)
{
    return *std::launder(reinterpret_cast<PCriticalSection*>(buffer));
}

int32_t& sharedCount(uint8_t* buffer)
{
    return *std::launder(reinterpret_cast<int32_t*>(buffer + sharedCountPos));
}

unsigned u32(size_t v)
{
    return static_cast<unsigned>(v);
}

const char* nameOr(const char* fieldName, const char* fallback)
{
    return fieldName && *fieldName ? fieldName : fallback;
}

// Parse errors are formatted into 256 bytes, as the peers that compare them expect.
[[noreturn]] __attribute__((format(printf, 1, 2))) void throwParserError(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw PParserError(text);
}

void copyBytes(uint8_t* to, const uint8_t* from, size_t n)
{
    if (n)
        memcpy(to, from, n);
}
} // namespace

CommMsgBody::CommMsgBody(size_t prefixReserve)
{
    buf.alloc(prefixReserve + reservedFront, firstAllocSpare);
    offset = prefixReserve + reservedFront;
}

// Composing

uint8_t* CommMsgBody::_appendSlow(size_t n)
{
    PASSERT(!shared);
    if (offset == 0 && buf.size() == 0) {
        buf.alloc(n + initialHeadRoom, firstAllocSpare);
        offset = initialHeadRoom;
        return buf.ptr() + initialHeadRoom;
    }
    _ensureHeadRoom();
    return buf._realloc(n);
}

CommMsgBody& CommMsgBody::composeString(const char* s)
{
    PASSERT(s);
    const size_t n = strlen(s) + 1;
    memcpy(_append(n), s, n);
    return *this;
}

CommMsgBody& CommMsgBody::composePBlock(const uint8_t* p, size_t n)
{
    PASSERT(n <= wireLengthLimit);
    uint8_t* d = _append(4 + n);
    write_u32_be(d, static_cast<uint32_t>(n));
    copyBytes(d + 4, p, n);
    return *this;
}

CommMsgBody& CommMsgBody::composeMsgBody(const CommMsgBody& other)
{
    return _composeNested(other, 0);
}

CommMsgBody& CommMsgBody::_composeNested(const CommMsgBody& other, size_t skip)
{
    const size_t n = other._size() - skip;
    PASSERT(n <= wireLengthLimit);
    uint8_t* d = _append(nestedHead + n);
    d[0] = 0xFF;
    write_u32_be(d + 1, static_cast<uint32_t>(n));
    // Read other only now: when it is this body, growing may have moved its buffer.
    copyBytes(d + nestedHead, other._readPtr() + skip, n);
    return *this;
}

CommMsgBody& CommMsgBody::composeSrvTime(const CommSrvTime& t)
{
    uint8_t* d = _append(8);
    write_u16_be(d, t._year);
    d[2] = t._month;
    d[3] = t._day;
    d[4] = t._hour;
    d[5] = t._minute;
    d[6] = t._second;
    d[7] = t._wday;
    return *this;
}

CommMsgBody& CommMsgBody::composeSrvDate(const CommSrvDate& date)
{
    uint8_t* d = _append(4);
    write_u16_be(d, date._year);
    d[2] = date._month;
    d[3] = date._day;
    return *this;
}

CommMsgBody& CommMsgBody::_composeFixedBlock(const uint8_t* p, size_t n)
{
    copyBytes(_append(n), p, n);
    return *this;
}

CommMsgBody& CommMsgBody::composeUINT32Placeholder(uint32_t v, size_t& pos)
{
    composeUINT32(v);
    pos = buf.size() - 4;
    return *this;
}

CommMsgBody& CommMsgBody::patchUINT32(size_t pos, uint32_t v)
{
    PASSERT(!shared);
    PASSERT(pos <= buf.size() && buf.size() - pos >= 4);
    write_u32_be(buf.ptr() + pos, v);
    return *this;
}

CommMsgBody& CommMsgBody::appendContent(const CommMsgBody& other)
{
    return appendParserRest(other, 0);
}

CommMsgBody& CommMsgBody::appendParserRest(const CommMsgBody& other, size_t pos)
{
    PASSERT(pos <= other._size());
    const size_t n = other._size() - pos;
    uint8_t* d = _append(n);
    copyBytes(d, other._readPtr() + pos, n);
    return *this;
}

CommMsgBody& CommMsgBody::appendContentSkip4(const CommMsgBody& other)
{
    PASSERT(other._size() >= 4);
    return appendParserRest(other, 4);
}

CommMsgBody& CommMsgBody::composeMsgBodySkip4(const CommMsgBody& other)
{
    PASSERT(other._size() >= 4);
    return _composeNested(other, 4);
}

// Management

void CommMsgBody::moveConstruct(CommMsgBody& other) noexcept
{
    offset = other.offset;
    shared = other.shared;
    buf.moveFrom(other.buf);
    other.offset = 0;
    other.shared = false;
}

void CommMsgBody::moveFrom(CommMsgBody& other)
{
    PASSERT(!shared);
    if (&other == this)
        return;
    _release();
    moveConstruct(other);
}

void CommMsgBody::moveFromPBlock(_PBlock& block)
{
    PASSERT(!shared);
    buf.moveFrom(block);
    offset = 0;
}

void CommMsgBody::copyFrom(const CommMsgBody& other)
{
    PASSERT(!shared);
    buf = other.buf;
    offset = other.offset;
}

void CommMsgBody::copyFromSkip4(const CommMsgBody& other)
{
    PASSERT(!shared);
    PASSERT(other._size() >= 4);
    const size_t n = other._size() - 4;
    // Built aside first: other may be this body.
    _PBlock fresh;
    copyBytes(fresh.alloc(n + initialHeadRoom) + initialHeadRoom, other._readPtr() + 4, n);
    buf.moveFrom(fresh);
    offset = initialHeadRoom;
}

void CommMsgBody::clear()
{
    PASSERT(!shared);
    if (offset == 0) {
        buf.alloc(initialHeadRoom, firstAllocSpare);
        offset = initialHeadRoom;
        return;
    }
    buf.cut(offset);
}

void CommMsgBody::_release()
{
    if (shared)
        _dropSharedReference();
    else
        buf = _PBlock();
    offset = 0;
}

void CommMsgBody::_dropSharedReference() noexcept
{
    uint8_t* buffer = buf.ptr();
    int32_t before;
    {
        PLock lock(sharedLock(buffer));
        before = sharedCount(buffer)--;
    }
    shared = false;
    if (before == 1) {
        std::destroy_at(&sharedLock(buffer));
        buf = _PBlock();
    }
    else {
        // The bytes belong to the other references: forget them without freeing.
        std::construct_at(&buf);
    }
}

uint8_t* CommMsgBody::_allocEmpty(size_t n)
{
    PASSERT(!shared);
    uint8_t* p = buf.alloc(n + initialHeadRoom);
    offset = initialHeadRoom;
    return p + initialHeadRoom;
}

void CommMsgBody::_ensureHeadRoom()
{
    PASSERT(!shared);
    if (offset == 0) {
        // An empty body starts its buffer; an adopted block keeps its content behind fresh head room.
        if (buf.size() == 0)
            buf.alloc(initialHeadRoom, firstAllocSpare);
        else
            buf._insert(0, initialHeadRoom);
        offset = initialHeadRoom;
    }
    PASSERT(offset >= reservedFront);
}

uint8_t* CommMsgBody::_createPrefix(size_t n)
{
    _ensureHeadRoom();
    if (offset < n + reservedFront) {
        PLog("_createPrefix prefixSz=%d, offset=%d", static_cast<int>(n), static_cast<int>(offset));
        const size_t d = n + reservedFront - offset;
        buf._insert(reservedFront, d);
        offset += d;
    }
    PASSERT(offset >= n + reservedFront);
    offset -= n;
    return buf.ptr() + offset;
}

size_t CommMsgBody::_skipPrefix(size_t n)
{
    PASSERT(offset >= reservedFront);
    PASSERT(n <= _size());
    offset += n;
    return offset;
}

size_t CommMsgBody::_cutPrefix(size_t n)
{
    PASSERT(!shared);
    PASSERT(n <= _size());
    offset += n;
    return offset;
}

void CommMsgBody::makeShared()
{
    PASSERT(!shared);
    PASSERT(offset >= reservedFront);
    uint8_t* buffer = buf.ptr();
    new (buffer) PCriticalSection();
    new (buffer + sharedCountPos) int32_t(1);
    shared = true;
}

void CommMsgBody::shareFrom(const CommMsgBody& other)
{
    PASSERT(other.shared);
    if (&other == this)
        return;
    _release();
    uint8_t* buffer = const_cast<uint8_t*>(other.buf.ptr());
    {
        PLock lock(sharedLock(buffer));
        ++sharedCount(buffer);
    }
    // A block takes over a buffer only from another holder; a string's raw fields are that holder.
    PString handOver;
    handOver.p = reinterpret_cast<char*>(buffer);
    handOver.sz = other.buf.size();
    handOver.reserved = other.buf.capacity();
    buf.moveFrom(handOver);
    offset = other.offset;
    shared = true;
}

void CommMsgBody::_writeStringRaw(uint8_t*& cursor, const char* s)
{
    const size_t n = strlen(s) + 1;
    memcpy(cursor, s, n);
    cursor += n;
}

const char* CommMsgBody::_readStringRaw(const uint8_t*& cursor, const uint8_t* end)
{
    if (cursor >= end)
        return nullptr;
    const void* nul = memchr(cursor, 0, end - cursor);
    if (!nul)
        return nullptr;
    const char* s = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(nul) + 1;
    return s;
}

// Reading

void CommMsgBody::_throwInsufficient(uint32_t code, size_t pos) const
{
    throwParserError("CommMsgBody::parse(): Insufficient space. line=%u, msg.size=%u, shift=%u, offset=%u", code,
                     u32(buf.size()), u32(pos), u32(offset));
}

void CommMsgBody::_parseString(size_t& pos, const char*& s, size_t maxLen, const char* fieldName) const
{
    fieldName = nameOr(fieldName, "CommMsgBody::_parseString()");
    const size_t sz = _size();
    if (pos > sz)
        _throwInsufficient(CommMsgChecks::string.beyond, pos);
    const uint8_t* cursor = _readPtr() + pos;
    const char* found = _readStringRaw(cursor, _readPtr() + sz);
    if (!found)
        throwParserError("%.80s: String is too long. msg.size=%u, shift=%u, offset=%u", fieldName, u32(buf.size()),
                         u32(pos), u32(offset));
    const size_t len = cursor - reinterpret_cast<const uint8_t*>(found) - 1;
    s = found;
    pos += len + 1;
    if (maxLen > 0 && len > maxLen)
        throwParserError("%.80s: String is too long: strlen=%u, maxlen=%u (msg.size=%u, shift=%u, offset=%u)",
                         fieldName, u32(len), u32(maxLen), u32(buf.size()), u32(pos), u32(offset));
}

// Checks the nested body at pos and returns its content length; pos is not moved.
size_t CommMsgBody::_nestedLength(size_t pos, const CommMsgCheckCodes& codes, const char* fieldName) const
{
    _checkSpace(pos, 1, codes);
    const uint8_t* p = _readPtr() + pos;
    if (p[0] != 0xFF)
        throwParserError("%.80s: _NoFormatChar %u msg.size=%u, shift=%u, offset=%u", fieldName, p[0],
                         u32(buf.size()), u32(pos), u32(offset));
    const size_t after = _size() - pos - 1;
    if (after < 4)
        _throwInsufficient(codes.noLength, pos);
    const size_t len = read_u32_be(p + 1);
    if (len > after - 4)
        _throwInsufficient(codes.overrun, pos);
    return len;
}

void CommMsgBody::_parseMsgBody(size_t& pos, CommMsgBody& target, size_t maxSize, const char* fieldName) const
{
    fieldName = nameOr(fieldName, "CommMsgBody::_parseMsgBody()");
    const size_t len = _nestedLength(pos, CommMsgChecks::msgBody, fieldName);
    if (maxSize > 0 && len > maxSize)
        throwParserError("%.80s: msgbody is too big: sz=%u, maxsize=%u (msg.size=%u, shift=%u, offset=%u)",
                         fieldName, u32(len), u32(maxSize), u32(buf.size()), u32(pos), u32(offset));
    PASSERT(!target.shared);
    PASSERT(&target != this);
    uint8_t* d = target.buf.alloc(len + initialHeadRoom);
    target.offset = initialHeadRoom;
    copyBytes(d + initialHeadRoom, _readPtr() + pos + nestedHead, len);
    pos += nestedHead + len;
}

size_t CommMsgBody::_skipMsgBody(size_t& pos) const
{
    const size_t len = _nestedLength(pos, CommMsgChecks::skipMsgBody, "CommMsgBody::_skipMsgBody()");
    pos += nestedHead + len;
    return len;
}

void CommMsgBody::_parseVarBlock(size_t& pos, const uint8_t*& p, size_t& n) const
{
    _checkSpace(pos, 4, CommMsgChecks::varBlock);
    const size_t len = read_u32_be(_readPtr() + pos);
    if (len > _size() - pos - 4)
        _throwInsufficient(CommMsgChecks::varBlock.overrun, pos);
    p = _readPtr() + pos + 4;
    n = len;
    pos += 4 + len;
}

void CommMsgBody::_parseFixedBlock(size_t& pos, const uint8_t*& p, size_t n) const
{
    _checkSpace(pos, n, CommMsgChecks::fixedBlock);
    p = _readPtr() + pos;
    pos += n;
}

CommMsgParser& CommMsgParser::parseBOOL(bool& v)
{
    const uint8_t b = *_take(1, CommMsgChecks::byte);
    if (b > 1)
        throwParserError("CommMsgParser::parseBOOL( %u ): msg.size=%u, shift=%u, offset=%u", b,
                         u32(msg->_getBuf().size()), u32(shift), u32(msg->_getOffset()));
    v = b == 1;
    return *this;
}

CommMsgParser& CommMsgParser::parseStringPN(PString& s, size_t maxLen, const char* fieldName)
{
    const char* text;
    msg->_parseString(shift, text, maxLen, fieldName);
    s.assign(text);
    return *this;
}

CommMsgParser& CommMsgParser::parsePBlock(_PBlock& block, size_t maxSize, const char* fieldName)
{
    const uint8_t* p;
    size_t n;
    msg->_parseVarBlock(shift, p, n);
    if (maxSize > 0 && n > maxSize)
        throwParserError("%.80s: block is too big: sz=%u, maxsize=%u (msg.size=%u, shift=%u, offset=%u)",
                         nameOr(fieldName, "CommMsgParser::parsePBlock()"), u32(n), u32(maxSize),
                         u32(msg->_getBuf().size()), u32(shift), u32(msg->_getOffset()));
    copyBytes(block.alloc(n, 0), p, n);
    return *this;
}

CommMsgParser& CommMsgParser::parseSrvTime(CommSrvTime& t)
{
    parseUINT16(t._year).parseBYTE(t._month).parseBYTE(t._day).parseBYTE(t._hour);
    return parseBYTE(t._minute).parseBYTE(t._second).parseBYTE(t._wday);
}

CommMsgParser& CommMsgParser::parseSrvDate(CommSrvDate& d)
{
    return parseUINT16(d._year).parseBYTE(d._month).parseBYTE(d._day);
}

CommMsgParser& CommMsgParser::skipBack(size_t n)
{
    if (shift > msg->_size())
        msg->_throwInsufficient(CommMsgChecks::skipBack.beyond, shift);
    if (shift < n)
        msg->_throwInsufficient(CommMsgChecks::skipBack.tooFew, shift);
    shift -= n;
    return *this;
}
