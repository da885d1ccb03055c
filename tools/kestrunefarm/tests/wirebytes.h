#ifndef tools_kestrunefarm_tests_wirebytes_h_included
#define tools_kestrunefarm_tests_wirebytes_h_included

#include <cstdint>
#include <string>

#include "gui/i18n/i18n_str.h"
#include "rovazuz2a/commmsgbody.h"

// Message bytes written out field by field in hexadecimal, as the wire (and the farm's record file)
// carries them.
class WireBytes
{
public:
    WireBytes& str(const std::string& s)
    {
        text += hex(s) + "00";
        return *this;
    }
    WireBytes& u8(uint8_t v) { return raw(v, 1); }
    WireBytes& u16(uint16_t v) { return raw(v, 2); }
    WireBytes& u32(uint32_t v) { return raw(v, 4); }
    WireBytes& u64(uint64_t v) { return raw(v, 8); }
    WireBytes& body(const CommMsgBody& nested)
    {
        CommMsgBody outer;
        outer.composeMsgBody(nested);
        text += hex(std::string(reinterpret_cast<const char*>(outer._readPtr()), outer._size()));
        return *this;
    }
    WireBytes& locale() { return u32(i18nCurrentLocale); }
    WireBytes& site() { return u32(512); }
    const std::string& hexText() const { return text; }

private:
    WireBytes& raw(uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            text += hex(std::string(1, static_cast<char>((v >> (8 * i)) & 0xFF)));
        return *this;
    }
    static std::string hex(const std::string& s)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : s) {
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
        return out;
    }
    std::string text;
};

#endif
