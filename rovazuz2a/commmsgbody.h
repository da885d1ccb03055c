#ifndef rovazuz2a_commmsgbody_h_included
#define rovazuz2a_commmsgbody_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"
#include "plib/commsrvtime.h"

class PString;

// Big-endian stores and loads at any byte address (no alignment needed).
inline void write_u16_be(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline uint16_t read_u16_be(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline void write_u32_be(uint8_t* p, uint32_t v)
{
    write_u16_be(p, static_cast<uint16_t>(v >> 16));
    write_u16_be(p + 2, static_cast<uint16_t>(v));
}
inline uint32_t read_u32_be(const uint8_t* p)
{
    return (static_cast<uint32_t>(read_u16_be(p)) << 16) | read_u16_be(p + 2);
}
inline void write_u64_be(uint8_t* p, uint64_t v)
{
    write_u32_be(p, static_cast<uint32_t>(v >> 32));
    write_u32_be(p + 4, static_cast<uint32_t>(v));
}
inline uint64_t read_u64_be(const uint8_t* p)
{
    return (static_cast<uint64_t>(read_u32_be(p)) << 32) | read_u32_be(p + 4);
}

// Check codes carried in the "Insufficient space" parse error: the first when the read position
// lies beyond the content, then the codes of the later checks of the same read.
struct CommMsgCheckCodes
{
    uint32_t beyond;
    uint32_t tooFew;       // no room for the value (for a block or nested body: for its first byte or length)
    uint32_t noLength = 0; // nested body: fewer than 4 bytes after the marker
    uint32_t overrun = 0;  // block or nested body: declared length larger than what follows
};

namespace CommMsgChecks
{
inline constexpr CommMsgCheckCodes parseEnded{434, 0};
inline constexpr CommMsgCheckCodes int8{442, 445};
inline constexpr CommMsgCheckCodes byte{453, 456}; // also BOOL and the byte fields of time and date
inline constexpr CommMsgCheckCodes int16{464, 467};
inline constexpr CommMsgCheckCodes uint16{475, 478}; // also the year of time and date
inline constexpr CommMsgCheckCodes int32{486, 489};
inline constexpr CommMsgCheckCodes uint32{497, 500};
inline constexpr CommMsgCheckCodes int64{508, 511};
inline constexpr CommMsgCheckCodes uint64{519, 522};
inline constexpr CommMsgCheckCodes skip{530, 532};
inline constexpr CommMsgCheckCodes skipBack{539, 541}; // tooFew: position below the step
inline constexpr CommMsgCheckCodes string{563, 0};
inline constexpr CommMsgCheckCodes msgBody{599, 605, 614, 618};
inline constexpr CommMsgCheckCodes skipMsgBody{639, 645, 654, 658};
inline constexpr CommMsgCheckCodes fixedBlock{668, 671};
inline constexpr CommMsgCheckCodes varBlock{679, 685, 0, 689};
}

// The payload of every message and its one byte encoding. Values are appended in order and read
// back in the same order with a CommMsgParser. Free head room in front of the content lets lower
// layers put prefixes before a composed message without copying it.
//
// A body that is not shared belongs to one thread at a time. makeShared() turns it into a read-only
// form whose reference count and lock live in the first 72 bytes of the buffer; every shareFrom()
// copy references the same bytes and the last one destroyed frees them, from any thread.
class CommMsgBody
{
public:
    static constexpr size_t initialHeadRoom = 100;
    static constexpr size_t reservedFront = 72;
    static constexpr size_t firstAllocSpare = 64;

    CommMsgBody() = default;
    // Empty content with head room prefixReserve + 72.
    explicit CommMsgBody(size_t prefixReserve);
    CommMsgBody(CommMsgBody&& other) noexcept { moveConstruct(other); }
    CommMsgBody& operator=(CommMsgBody&& other)
    {
        moveAssign(other);
        return *this;
    }
    CommMsgBody(const CommMsgBody&) = delete;
    CommMsgBody& operator=(const CommMsgBody&) = delete;
    ~CommMsgBody() { _release(); }

    // The content: from offset to the end of the buffer.
    const uint8_t* _readPtr() const { return buf.ptr() + offset; }
    size_t _size() const { return buf.size() - offset; }
    size_t _getOffset() const { return offset; }
    bool _isShared() const { return shared; }
    // The whole buffer, head room included.
    const _PBlock& _getBuf() const { return buf; }

    // Composing: each appends at the end of the content and returns the body.
    CommMsgBody& composeBYTE(uint8_t v)
    {
        *_append(1) = v;
        return *this;
    }
    CommMsgBody& composeINT8(int8_t v) { return composeBYTE(static_cast<uint8_t>(v)); }
    CommMsgBody& composeBOOL(bool v) { return composeBYTE(v ? 1 : 0); }
    CommMsgBody& composeUINT16(uint16_t v)
    {
        write_u16_be(_append(2), v);
        return *this;
    }
    CommMsgBody& composeINT16(int16_t v) { return composeUINT16(static_cast<uint16_t>(v)); }
    CommMsgBody& composeUINT32(uint32_t v)
    {
        write_u32_be(_append(4), v);
        return *this;
    }
    CommMsgBody& composeINT32(int32_t v) { return composeUINT32(static_cast<uint32_t>(v)); }
    CommMsgBody& composeUINT64(uint64_t v)
    {
        write_u64_be(_append(8), v);
        return *this;
    }
    CommMsgBody& composeINT64(int64_t v) { return composeUINT64(static_cast<uint64_t>(v)); }
    // s must not be null.
    CommMsgBody& composeString(const char* s);
    // 4-byte length, then the bytes; n must be below 4 GiB.
    CommMsgBody& composePBlock(const uint8_t* p, size_t n);
    CommMsgBody& composePBlock(const _PBlock& block) { return composePBlock(block.ptr(), block.size()); }
    // 0xFF, 4-byte length, other's content; other may be of any kind, this body included.
    CommMsgBody& composeMsgBody(const CommMsgBody& other);
    CommMsgBody& composeSrvTime(const CommSrvTime& t);
    CommMsgBody& composeSrvDate(const CommSrvDate& d);
    CommMsgBody& _composeFixedBlock(const uint8_t* p, size_t n);
    // Appends v and stores in pos the buffer position of its 4 bytes for patchUINT32(); a
    // _createPrefix() that moves the content invalidates the position.
    CommMsgBody& composeUINT32Placeholder(uint32_t v, size_t& pos);
    CommMsgBody& patchUINT32(size_t pos, uint32_t v);
    CommMsgBody& appendContent(const CommMsgBody& other);
    // other's content from pos (a parser position) to its end.
    CommMsgBody& appendParserRest(const CommMsgBody& other, size_t pos);
    CommMsgBody& appendContentSkip4(const CommMsgBody& other);
    CommMsgBody& composeMsgBodySkip4(const CommMsgBody& other);

    // Management. moveConstruct() expects this body to hold no buffer; a shared reference moves
    // without touching its count.
    void moveConstruct(CommMsgBody& other) noexcept;
    void moveFrom(CommMsgBody& other);
    void moveAssign(CommMsgBody& other) { moveFrom(other); }
    // Takes the block's buffer as the whole content (offset 0); the block is left empty.
    void moveFromPBlock(_PBlock& block);
    // A private copy of other's buffer and offset, never shared.
    void copyFrom(const CommMsgBody& other);
    void copyFromSkip4(const CommMsgBody& other);
    void clear();
    void _release();
    // n content bytes of undefined value to receive into, behind 100 bytes of head room.
    uint8_t* _allocEmpty(size_t n);
    uint8_t* _append(size_t n)
    {
        // Inline while a started private body has room: fixed-size fields cost no call.
        if (offset >= reservedFront && !shared && n <= buf.capacity() - buf.size())
            return buf._realloc(n);
        return _appendSlow(n);
    }
    // n bytes in front of the content, which become its start; moves the content (and logs) only
    // when the head room is too small.
    uint8_t* _createPrefix(size_t n);
    // Turns the first n content bytes into head room; on a shared body only this reference's view.
    size_t _skipPrefix(size_t n);
    size_t _cutPrefix(size_t n);
    void makeShared();
    // Makes this body another reference to a shared body (its own buffer released first).
    void shareFrom(const CommMsgBody& other);

    // Copies s with its NUL to the cursor and advances it.
    static void _writeStringRaw(uint8_t*& cursor, const char* s);
    // The string at the cursor when a NUL stands before end (the cursor then moves past it); else
    // null with the cursor unchanged.
    static const char* _readStringRaw(const uint8_t*& cursor, const uint8_t* end);

    // Readers behind CommMsgParser: each reads at pos and moves it past what was read. A null or
    // empty field name is replaced by the reader's own name in the error texts.
    void _parseString(size_t& pos, const char*& s, size_t maxLen, const char* fieldName) const;
    void _parseMsgBody(size_t& pos, CommMsgBody& target, size_t maxSize, const char* fieldName) const;
    size_t _skipMsgBody(size_t& pos) const;
    void _parseVarBlock(size_t& pos, const uint8_t*& p, size_t& n) const;
    void _parseFixedBlock(size_t& pos, const uint8_t*& p, size_t n) const;

    // Throws the "Insufficient space" error unless n bytes can be read at pos.
    void _checkSpace(size_t pos, size_t n, const CommMsgCheckCodes& codes) const
    {
        const size_t sz = _size();
        if (pos > sz)
            _throwInsufficient(codes.beyond, pos);
        if (sz - pos < n)
            _throwInsufficient(codes.tooFew, pos);
    }
    [[noreturn]] void _throwInsufficient(uint32_t code, size_t pos) const;

private:
    uint8_t* _appendSlow(size_t n);
    void _ensureHeadRoom();
    // 0xFF, the length and other's content without its first skip bytes.
    CommMsgBody& _composeNested(const CommMsgBody& other, size_t skip);
    size_t _nestedLength(size_t pos, const CommMsgCheckCodes& codes, const char* fieldName) const;
    void _dropSharedReference() noexcept;

    size_t offset = 0;
    bool shared = false;
    _PBlock buf;
};

// A private read cursor of one thread over a body it does not own (the body must outlive it).
// Each read starts at the cursor and moves it past the value; every read but parseEnded() returns
// the parser. Malformed data throws PParserError; nothing is ever read past the content.
class CommMsgParser
{
public:
    explicit CommMsgParser(const CommMsgBody& body) : msg(&body) {}

    const CommMsgBody& getMsgBody() const { return *msg; }
    size_t _shift() const { return shift; }

    bool parseEnded() const
    {
        msg->_checkSpace(shift, 0, CommMsgChecks::parseEnded);
        return shift == msg->_size();
    }
    CommMsgParser& parseINT8(int8_t& v)
    {
        v = static_cast<int8_t>(*_take(1, CommMsgChecks::int8));
        return *this;
    }
    CommMsgParser& parseBYTE(uint8_t& v)
    {
        v = *_take(1, CommMsgChecks::byte);
        return *this;
    }
    CommMsgParser& parseBOOL(bool& v);
    CommMsgParser& parseINT16(int16_t& v)
    {
        v = static_cast<int16_t>(read_u16_be(_take(2, CommMsgChecks::int16)));
        return *this;
    }
    CommMsgParser& parseUINT16(uint16_t& v)
    {
        v = read_u16_be(_take(2, CommMsgChecks::uint16));
        return *this;
    }
    CommMsgParser& parseINT32(int32_t& v)
    {
        v = static_cast<int32_t>(read_u32_be(_take(4, CommMsgChecks::int32)));
        return *this;
    }
    CommMsgParser& parseUINT32(uint32_t& v)
    {
        v = read_u32_be(_take(4, CommMsgChecks::uint32));
        return *this;
    }
    CommMsgParser& parseINT64(int64_t& v)
    {
        v = static_cast<int64_t>(read_u64_be(_take(8, CommMsgChecks::int64)));
        return *this;
    }
    CommMsgParser& parseUINT64(uint64_t& v)
    {
        v = read_u64_be(_take(8, CommMsgChecks::uint64));
        return *this;
    }
    // s points into the body (no copy).
    CommMsgParser& parseString(const char*& s)
    {
        msg->_parseString(shift, s, 0, nullptr);
        return *this;
    }
    // maxLen counts characters without the NUL; 0 is no limit.
    CommMsgParser& parseStringN(const char*& s, size_t maxLen, const char* fieldName)
    {
        msg->_parseString(shift, s, maxLen, fieldName);
        return *this;
    }
    CommMsgParser& parseStringP(PString& s) { return parseStringPN(s, 0, nullptr); }
    CommMsgParser& parseStringPN(PString& s, size_t maxLen, const char* fieldName);
    CommMsgParser& parsePBlockAny(_PBlock& block) { return parsePBlock(block, 0, nullptr); }
    // maxSize 0 is no limit.
    CommMsgParser& parsePBlock(_PBlock& block, size_t maxSize, const char* fieldName);
    // p points into the body (no copy).
    CommMsgParser& _parseVarBlock(const uint8_t*& p, size_t& n)
    {
        msg->_parseVarBlock(shift, p, n);
        return *this;
    }
    CommMsgParser& _parseFixedBlock(const uint8_t*& p, size_t n)
    {
        msg->_parseFixedBlock(shift, p, n);
        return *this;
    }
    // The target must not be shared; it gets a fresh copy of the nested content.
    CommMsgParser& parseMsgBody(CommMsgBody& target) { return parseMsgBodyN(target, 0, nullptr); }
    CommMsgParser& parseMsgBodyN(CommMsgBody& target, size_t maxSize, const char* fieldName)
    {
        msg->_parseMsgBody(shift, target, maxSize, fieldName);
        return *this;
    }
    CommMsgParser& skipMsgBody()
    {
        msg->_skipMsgBody(shift);
        return *this;
    }
    CommMsgParser& skipMsgBodySize(size_t& n)
    {
        n = msg->_skipMsgBody(shift);
        return *this;
    }
    CommMsgParser& parseSrvTime(CommSrvTime& t);
    CommMsgParser& parseSrvDate(CommSrvDate& d);
    CommMsgParser& skip(size_t n)
    {
        _take(n, CommMsgChecks::skip);
        return *this;
    }
    CommMsgParser& skipBack(size_t n);

private:
    const uint8_t* _take(size_t n, const CommMsgCheckCodes& codes)
    {
        msg->_checkSpace(shift, n, codes);
        const uint8_t* p = msg->_readPtr() + shift;
        shift += n;
        return p;
    }

    const CommMsgBody* msg;
    size_t shift = 0;
};

#endif
