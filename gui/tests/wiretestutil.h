#ifndef gui_tests_wiretestutil_h_included
#define gui_tests_wiretestutil_h_included

#include <cstdint>
#include <string>

#include "rovazuz2a/commmsgbody.h"

// Expected body bytes written field by field, independent of the body composer: big-endian
// integers, zero-terminated texts, nested bodies as 0xFF, a 4-byte length and the bytes.
class Wire
{
public:
    Wire& byte(uint8_t v)
    {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Wire& i16(uint16_t v) { return byte(v >> 8).byte(v & 0xFF); }
    Wire& i32(uint32_t v) { return i16(v >> 16).i16(v & 0xFFFF); }
    Wire& i64(uint64_t v) { return i32(static_cast<uint32_t>(v >> 32)).i32(static_cast<uint32_t>(v)); }
    Wire& str(const std::string& text)
    {
        bytes += text;
        return byte(0);
    }
    Wire& raw(const std::string& data)
    {
        bytes += data;
        return *this;
    }
    Wire& nested(const Wire& inner) { return byte(0xFF).i32(static_cast<uint32_t>(inner.bytes.size())).raw(inner.bytes); }
    Wire& date(uint16_t year, uint8_t month, uint8_t day) { return i16(year).byte(month).byte(day); }
    // A server time of all zeros.
    Wire& zeroTime() { return i64(0); }
    // An account-update item: the bit, then its fields nested.
    Wire& item(uint32_t bit, const Wire& fields) { return i32(bit).nested(fields); }

    std::string bytes;
};

inline std::string bodyBytes(const CommMsgBody& body)
{
    return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
}

inline CommMsgBody bodyOf(const Wire& wire)
{
    CommMsgBody body;
    body._composeFixedBlock(reinterpret_cast<const uint8_t*>(wire.bytes.data()), wire.bytes.size());
    return body;
}

#endif
