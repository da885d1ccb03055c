#ifndef protocols_atffield_h_included
#define protocols_atffield_h_included

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"
#include "protocols/atfvalidator.h"
#include "rovazuz2a/commmsgbody.h"

// The rows of a generated structure's field list and the forms of the basic field kinds.
// A structure lists its fields in wire order in a static constexpr atfFields(); every operation
// walks that list at compile time. The member's type gives the field's kind (its FieldForms), the
// member's initialiser its default.
namespace Atf
{
// Appends "{year-month-day hour:minute:second}" (no padding) and returns out's text.
const char* srvTimeToString(PString& out, const CommSrvTime& t);
// Empties a text but keeps its buffer for the next text.
void emptyText(PString& s);

// Tests a condition makes of an earlier member's value.
struct NonZero
{
    constexpr bool operator()(int64_t v) const { return v != 0; }
};
inline constexpr NonZero nonZero{};
struct EqualTo
{
    int64_t value;
    constexpr bool operator()(int64_t v) const { return v == value; }
};
constexpr EqualTo equalTo(int64_t value)
{
    return {value};
}
struct AnyBit
{
    uint64_t mask;
    constexpr bool operator()(int64_t v) const { return (static_cast<uint64_t>(v) & mask) != 0; }
};
constexpr AnyBit anyBit(uint64_t mask)
{
    return {mask};
}

struct Always
{
};
// The field is present when test(value of member) holds; member is an earlier field of T.
template <class T, class CM, class Test>
struct Condition
{
    CM T::*member;
    Test test;
};

enum class Limit : uint8_t
{
    none,
    max,
    min,
    range
};

// How a validating read treats a kind: a number reported (or checked) as signed or UINT64, read and
// not reported, or walked field by field (structures, vectors).
enum class ValidateKind : uint8_t
{
    value,
    uint64,
    silent,
    composite
};

// The forms of one field type: static compose, parse, trace, equals, clear and the validating
// read (see the basic kinds below). Types with forms of their own specialise it.
template <class V>
struct FieldForms;
template <class V, class CountType>
struct CountedVectorForms;
template <class V>
struct ZeroTerminatedVectorForms;

template <class T, class M, class Forms_, class Cond = Always>
struct Field
{
    using Member = M;
    using Forms = Forms_;
    static constexpr bool conditional = !std::is_same_v<Cond, Always>;

    const char* name;
    M T::*member;
    const char* file;
    int line;
    Limit limit = Limit::none;
    int64_t minValue = 0;
    int64_t maxValue = 0;
    bool endMarkBefore = false; // the input may end before this field
    Cond cond{};

    constexpr Field max(int64_t v) const { return limited(Limit::max, 0, v); }
    constexpr Field min(int64_t v) const { return limited(Limit::min, v, 0); }
    constexpr Field range(int64_t lo, int64_t hi) const { return limited(Limit::range, lo, hi); }
    constexpr Field endMark() const
    {
        Field f = *this;
        f.endMarkBefore = true;
        return f;
    }
    template <class CM, class Test>
    constexpr Field<T, M, Forms_, Condition<T, CM, Test>> when(CM T::*condMember, Test test) const
    {
        return {name, member, file, line, limit, minValue, maxValue, endMarkBefore, {condMember, test}};
    }
    // Vector forms: a count of CountType's width (the default form is a UINT32 count), or W zero
    // bytes after the last element.
    template <class CountType>
    constexpr Field<T, M, CountedVectorForms<M, CountType>, Cond> count() const
    {
        return {name, member, file, line, limit, minValue, maxValue, endMarkBefore, cond};
    }
    constexpr Field<T, M, ZeroTerminatedVectorForms<M>, Cond> zeroTerminated() const
    {
        return {name, member, file, line, limit, minValue, maxValue, endMarkBefore, cond};
    }

private:
    constexpr Field limited(Limit kind, int64_t lo, int64_t hi) const
    {
        Field f = *this;
        f.limit = kind;
        f.minValue = lo;
        f.maxValue = hi;
        return f;
    }
};

// The declaration's place comes from the builtins rather than std::source_location, which the
// fuzz build's clang cannot give with the system's standard library.
template <class T, class M>
constexpr Field<T, M, FieldForms<M>> field(const char* name, M T::*member, const char* file = __builtin_FILE(),
                                           int line = __builtin_LINE())
{
    return {name, member, file, line};
}

// The field list of T, a compile-time constant.
template <class T>
inline constexpr auto atfFieldsOf = T::atfFields();

namespace detail
{
inline void composeNumber(CommMsgBody& b, uint8_t v) { b.composeBYTE(v); }
inline void composeNumber(CommMsgBody& b, int8_t v) { b.composeINT8(v); }
inline void composeNumber(CommMsgBody& b, char v) { b.composeINT8(static_cast<int8_t>(v)); }
inline void composeNumber(CommMsgBody& b, bool v) { b.composeBOOL(v); }
inline void composeNumber(CommMsgBody& b, uint16_t v) { b.composeUINT16(v); }
inline void composeNumber(CommMsgBody& b, int16_t v) { b.composeINT16(v); }
inline void composeNumber(CommMsgBody& b, uint32_t v) { b.composeUINT32(v); }
inline void composeNumber(CommMsgBody& b, int32_t v) { b.composeINT32(v); }
inline void composeNumber(CommMsgBody& b, uint64_t v) { b.composeUINT64(v); }
inline void composeNumber(CommMsgBody& b, int64_t v) { b.composeINT64(v); }

inline void parseNumber(CommMsgParser& p, uint8_t& v) { p.parseBYTE(v); }
inline void parseNumber(CommMsgParser& p, int8_t& v) { p.parseINT8(v); }
inline void parseNumber(CommMsgParser& p, char& v)
{
    int8_t c;
    p.parseINT8(c);
    v = static_cast<char>(c);
}
inline void parseNumber(CommMsgParser& p, bool& v) { p.parseBOOL(v); }
inline void parseNumber(CommMsgParser& p, uint16_t& v) { p.parseUINT16(v); }
inline void parseNumber(CommMsgParser& p, int16_t& v) { p.parseINT16(v); }
inline void parseNumber(CommMsgParser& p, uint32_t& v) { p.parseUINT32(v); }
inline void parseNumber(CommMsgParser& p, int32_t& v) { p.parseINT32(v); }
inline void parseNumber(CommMsgParser& p, uint64_t& v) { p.parseUINT64(v); }
inline void parseNumber(CommMsgParser& p, int64_t& v) { p.parseINT64(v); }

inline void traceNumber(PString& s, uint8_t v) { s.appendUint(v); }
inline void traceNumber(PString& s, int8_t v) { s.appendInt(v); }
inline void traceNumber(PString& s, char v) { s.appendChar(v); }
inline void traceNumber(PString& s, bool v) { s.appendUint(v ? 1 : 0); }
inline void traceNumber(PString& s, uint16_t v) { s.appendUint(v); }
inline void traceNumber(PString& s, int16_t v) { s.appendInt(v); }
inline void traceNumber(PString& s, uint32_t v) { s.appendUint(v); }
inline void traceNumber(PString& s, int32_t v) { s.appendInt(v); }
inline void traceNumber(PString& s, uint64_t v) { s.appendUint64(v); }
inline void traceNumber(PString& s, int64_t v) { s.appendInt64(v); }

// The number as a validator sees it: unsigned kinds zero-extended, signed kinds and characters
// sign-extended.
template <class V>
constexpr int64_t widen(V v)
{
    if constexpr (std::is_same_v<V, char>)
        return static_cast<int8_t>(v);
    else
        return static_cast<int64_t>(v);
}
}

// The integer kinds, BOOL and the character: fixed width on the wire.
template <class V>
struct NumberForms
{
    static constexpr ValidateKind validateKind = std::is_same_v<V, uint64_t> ? ValidateKind::uint64 : ValidateKind::value;
    static constexpr size_t wireWidth = sizeof(V);

    static void compose(CommMsgBody& body, V v) { detail::composeNumber(body, v); }
    static void parse(CommMsgParser& parser, V& v, const char*) { detail::parseNumber(parser, v); }
    static void trace(PString& out, V v) { detail::traceNumber(out, v); }
    static bool equals(V a, V b) { return a == b; }
    static void clear(V& v, V def) { v = def; }
    static auto validateValue(CommMsgParser& parser, const char*)
    {
        V v;
        detail::parseNumber(parser, v);
        if constexpr (std::is_same_v<V, uint64_t>)
            return v;
        else
            return detail::widen(v);
    }
};

template <> struct FieldForms<uint8_t> : NumberForms<uint8_t> {};
template <> struct FieldForms<int8_t> : NumberForms<int8_t> {};
template <> struct FieldForms<char> : NumberForms<char> {};
template <> struct FieldForms<bool> : NumberForms<bool> {};
template <> struct FieldForms<uint16_t> : NumberForms<uint16_t> {};
template <> struct FieldForms<int16_t> : NumberForms<int16_t> {};
template <> struct FieldForms<uint32_t> : NumberForms<uint32_t> {};
template <> struct FieldForms<int32_t> : NumberForms<int32_t> {};
template <> struct FieldForms<uint64_t> : NumberForms<uint64_t> {};
template <> struct FieldForms<int64_t> : NumberForms<int64_t> {};

// Overwrites the text's bytes with zeros, then releases them.
void wipeText(PString& s);

// A text field whose bytes are overwritten with zeros before its memory is released: on clear,
// on assignment over it and on destruction. A move leaves the source empty.
class WipedPString : public PString
{
public:
    WipedPString() = default;
    WipedPString(const char* text) : PString(text) {}
    WipedPString(const WipedPString& other) : PString(other) {}
    WipedPString(WipedPString&& other) noexcept : PString(std::move(other)) {}
    ~WipedPString() { wipeText(*this); }

    WipedPString& operator=(const WipedPString& other) { return replaceWith(PString(other)); }
    WipedPString& operator=(WipedPString&& other) noexcept { return replaceWith(std::move(other)); }
    WipedPString& operator=(const PString& other) { return replaceWith(PString(other)); }
    WipedPString& operator=(PString&& other) noexcept { return replaceWith(std::move(other)); }
    WipedPString& operator=(const char* text) { return replaceWith(PString(text)); }
    void clear() { wipeText(*this); }

private:
    WipedPString& replaceWith(PString&& fresh) noexcept
    {
        if (&fresh != this)
        {
            wipeText(*this);
            swap(fresh);
        }
        return *this;
    }
};

// Zero-terminated text; the validating read takes it in place and reports its length.
template <>
struct FieldForms<PString>
{
    static constexpr ValidateKind validateKind = ValidateKind::value;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const PString& v) { body.composeString(v.c_str()); }
    static void parse(CommMsgParser& parser, PString& v, const char* field) { parser.parseStringPN(v, 0, field); }
    static void trace(PString& out, const PString& v) { out.append(v); }
    static bool equals(const PString& a, const PString& b) { return a == b; }
    static void clear(PString& v, const PString&) { wipeText(v); }
    static int64_t validateValue(CommMsgParser& parser, const char* field)
    {
        const char* s;
        parser.parseStringN(s, 0, field);
        return static_cast<int64_t>(strlen(s));
    }
};

template <>
struct FieldForms<WipedPString> : FieldForms<PString>
{
};

// One nested body; the validating read skips it and reports its content length.
template <>
struct FieldForms<CommMsgBody>
{
    static constexpr ValidateKind validateKind = ValidateKind::value;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const CommMsgBody& v) { body.composeMsgBody(v); }
    static void parse(CommMsgParser& parser, CommMsgBody& v, const char*) { parser.parseMsgBody(v); }
    static void trace(PString& out, const CommMsgBody& v)
    {
        out.append("{CommMsgBody:").appendUint64(v._size()).appendChar('}');
    }
    static bool equals(const CommMsgBody& a, const CommMsgBody& b)
    {
        return a._size() == b._size() && (a._size() == 0 || memcmp(a._readPtr(), b._readPtr(), a._size()) == 0);
    }
    static void clear(CommMsgBody& v, const CommMsgBody&) { v.clear(); }
    static int64_t validateValue(CommMsgParser& parser, const char*)
    {
        size_t n;
        parser.skipMsgBodySize(n);
        return static_cast<int64_t>(n);
    }
};

// A 4-byte length and the bytes; the validating read takes it in place and reports its length.
template <>
struct FieldForms<PBlock>
{
    static constexpr ValidateKind validateKind = ValidateKind::value;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const PBlock& v) { body.composePBlock(v); }
    static void parse(CommMsgParser& parser, PBlock& v, const char* field) { parser.parsePBlock(v, 0, field); }
    static void trace(PString& out, const PBlock&) { out.append("{...}"); }
    static bool equals(const PBlock& a, const PBlock& b)
    {
        return a.size() == b.size() && (a.size() == 0 || memcmp(a.ptr(), b.ptr(), a.size()) == 0);
    }
    static void clear(PBlock& v, const PBlock&) { v.alloc(0); }
    static int64_t validateValue(CommMsgParser& parser, const char*)
    {
        const uint8_t* p;
        size_t n;
        parser._parseVarBlock(p, n);
        return static_cast<int64_t>(n);
    }
};

// Eight bytes; the validating read skips them and reports nothing.
template <>
struct FieldForms<CommSrvTime>
{
    static constexpr ValidateKind validateKind = ValidateKind::silent;
    static constexpr size_t wireWidth = 8;

    static void compose(CommMsgBody& body, const CommSrvTime& v) { body.composeSrvTime(v); }
    static void parse(CommMsgParser& parser, CommSrvTime& v, const char*) { parser.parseSrvTime(v); }
    static void trace(PString& out, const CommSrvTime& v) { srvTimeToString(out, v); }
    static bool equals(const CommSrvTime& a, const CommSrvTime& b) { return a == b; }
    static void clear(CommSrvTime& v, const CommSrvTime& def) { v = def; }
    static void validateSkip(CommMsgParser& parser) { parser.skip(8); }
};
}

#endif
