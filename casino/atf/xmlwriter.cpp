#include "casino/atf/xmlwriter.h"

#include <array>
#include <cstring>

#include "casino/atf/atfblanks.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commsslchksum.h"

namespace
{
using Atf::isBlank;

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isPrintable(uint8_t b)
{
    return b >= 0x20 && b <= 0x7E;
}

const uint8_t* bytesOf(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

const char* openTag(const char* name, int code, PString& out)
{
    out.appendChar('<').append(name);
    if (code != Atf::xmlEncodingAscii)
        out.append(" ec='").append(Atf::xmlEncodingName(code)).appendChar('\'');
    return out.appendChar('>').c_str();
}

const char* composeContent(const char* name, const uint8_t* bytes, size_t length, int code, PString& out)
{
    openTag(name, code, out);
    Atf::xmlEncodeContent(bytes, length, code, out);
    return Atf::xmlCloseTag(name, out);
}

const char* composeEncoded(const char* name, const uint8_t* bytes, size_t length, PString& out)
{
    return composeContent(name, bytes, length, Atf::xmlChooseEncoding(bytes, length), out);
}

template <class Append>
const char* composeNumber(const char* name, PString& out, Append append)
{
    out.appendChar('<').append(name).appendChar('>');
    append(out);
    return Atf::xmlCloseTag(name, out);
}

void encodeChosen(const uint8_t* bytes, size_t length, PString& out, int& code)
{
    if (code == 0)
        code = Atf::xmlChooseEncoding(bytes, length);
    Atf::xmlEncodeContent(bytes, length, code, out);
}

struct Entity
{
    char ch;
    const char* text;
};
constexpr Entity entities[] = {
    {'&', "&amp;"}, {'"', "&quot;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"},
};

const char* entityOf(char c)
{
    for (const Entity& e : entities)
        if (e.ch == c)
            return e.text;
    return nullptr;
}

constexpr const char* maskedNames[] = {"user", "uid", "userid", "username", "pwd", "passwd", "password"};
constexpr char maskSymbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint32_t maskSymbolCount = 36;
// Short values give at most three symbols.
constexpr uint64_t shortMaskModulus = maskSymbolCount * maskSymbolCount * maskSymbolCount;

// Drawn once per process, so that masks cannot be reversed by trying values offline.
const std::array<uint8_t, 32>& maskKey()
{
    static const std::array<uint8_t, 32> key = [] {
        std::array<uint8_t, 32> k;
        CommSSL::randomBytes(k.data(), k.size());
        return k;
    }();
    return key;
}

// Keyed digest of the value, counter first so that a long value gets as many digest bytes as it
// needs.
void maskDigest(const char* value, size_t length, uint32_t counter, PBlock& out)
{
    CommSSLHMACSHA256 mac(maskKey().data(), static_cast<int>(maskKey().size()));
    const uint8_t prefix[4] = {uint8_t(counter >> 24), uint8_t(counter >> 16), uint8_t(counter >> 8), uint8_t(counter)};
    mac.addData(prefix, sizeof prefix);
    mac.addData(bytesOf(value), length);
    mac.chksum(out);
}
}

namespace Atf
{
const char* xmlComposeBYTE(const char* name, uint8_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendUint(value); });
}

const char* xmlComposeINT8(const char* name, int8_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendInt(value); });
}

const char* xmlComposeUINT16(const char* name, uint16_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendUint(value); });
}

const char* xmlComposeINT16(const char* name, int16_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendInt(value); });
}

const char* xmlComposeUINT32(const char* name, uint32_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendUint(value); });
}

const char* xmlComposeINT32(const char* name, int32_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendInt(value); });
}

const char* xmlComposeUINT64(const char* name, uint64_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendUint64(value); });
}

const char* xmlComposeINT64(const char* name, int64_t value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendInt64(value); });
}

const char* xmlComposeBOOL(const char* name, bool value, PString& out)
{
    return composeNumber(name, out, [value](PString& o) { o.appendChar(value ? '1' : '0'); });
}

const char* xmlComposeString(const char* name, const PString& value, PString& out)
{
    if (xmlIsMaskedName(name)) {
        PString masked;
        xmlMaskValue(value.c_str(), value.length(), masked);
        return composeEncoded(name, bytesOf(masked.c_str()), masked.length(), out);
    }
    return composeEncoded(name, bytesOf(value.c_str()), value.length(), out);
}

const char* xmlComposeMsgBody(const char* name, const CommMsgBody& value, PString& out)
{
    return composeEncoded(name, value._readPtr(), value._size(), out);
}

const char* xmlComposePBlock(const char* name, const _PBlock& value, PString& out)
{
    return composeEncoded(name, value.ptr(), value.size(), out);
}

const char* xmlComposeChar(const char* name, char value, PString& out)
{
    PASSERT(value != 0);
    const uint8_t byte = static_cast<uint8_t>(value);
    return composeContent(name, &byte, 1, isPrintable(byte) ? xmlEncodingAscii : xmlEncodingBin, out);
}

const char* xmlComposeSrvTime(const char* name, const CommSrvTime& value, PString& out)
{
    out.appendChar('<').append(name).appendChar('>');
    xmlComposeUINT16("year", value._year, out);
    xmlComposeBYTE("month", value._month, out);
    xmlComposeBYTE("day", value._day, out);
    xmlComposeBYTE("hour", value._hour, out);
    xmlComposeBYTE("minute", value._minute, out);
    xmlComposeBYTE("second", value._second, out);
    xmlComposeBYTE("wday", value._wday, out);
    return out.append("</").append(name).appendChar('>').c_str();
}

const char* xmlCloseTag(const char* name, PString& out)
{
    while (isBlank(*name))
        ++name;
    const char* end = name;
    while (*end && !isBlank(*end))
        ++end;
    out.append("</").appendN(name, end - name);
    return out.appendChar('>').c_str();
}

void xmlEncodeContent(const uint8_t* bytes, size_t length, int code, PString& out)
{
    PString encoded;
    if (code == xmlEncodingBin) {
        encoded.appendChar(' ');
        for (size_t i = 0; i < length; ++i) {
            const char pair[] = {hexDigits[bytes[i] >> 4], hexDigits[bytes[i] & 0xF], ' '};
            encoded.appendN(pair, sizeof pair);
        }
    } else if (code == xmlEncodingQp) {
        for (size_t i = 0; i < length; ++i) {
            if (isPrintable(bytes[i]) && bytes[i] != '=')
                encoded.appendChar(static_cast<char>(bytes[i]));
            else {
                const char escape[] = {'=', hexDigits[bytes[i] >> 4], hexDigits[bytes[i] & 0xF]};
                encoded.appendN(escape, sizeof escape);
            }
        }
    } else {
        PASSERT(length == 0 || memchr(bytes, 0, length) == nullptr);
        encoded.appendN(reinterpret_cast<const char*>(bytes), static_cast<ptrdiff_t>(length));
    }
    xmlEscape(encoded);
    out.append(encoded);
}

void xmlEncodeMsgBody(const CommMsgBody& body, PString& out)
{
    int code = 0;
    xmlEncodeMsgBody(body, out, code);
}

void xmlEncodeMsgBody(const CommMsgBody& body, PString& out, int& code)
{
    encodeChosen(body._readPtr(), body._size(), out, code);
}

void xmlEncodePBlock(const _PBlock& block, PString& out)
{
    int code = 0;
    xmlEncodePBlock(block, out, code);
}

void xmlEncodePBlock(const _PBlock& block, PString& out, int& code)
{
    encodeChosen(block.ptr(), block.size(), out, code);
}

void xmlEscape(PString& text)
{
    const char* p = text.c_str();
    while (*p && !entityOf(*p))
        ++p;
    if (!*p)
        return;
    PString escaped;
    escaped.appendN(text.c_str(), p - text.c_str());
    for (; *p; ++p) {
        if (const char* entity = entityOf(*p))
            escaped.append(entity);
        else
            escaped.appendChar(*p);
    }
    text.swap(escaped);
}

const char* xmlEncodingName(int code)
{
    switch (code) {
    case xmlEncodingAscii:
        return "";
    case xmlEncodingBin:
        return "BIN";
    case xmlEncodingQp:
        return "QP";
    default:
        return "UNKNOWN";
    }
}

int xmlChooseEncoding(const uint8_t* bytes, size_t length)
{
    size_t unprintable = 0;
    for (size_t i = 0; i < length; ++i)
        unprintable += !isPrintable(bytes[i]);
    if (unprintable == 0)
        return xmlEncodingAscii;
    return unprintable < length / 2 ? xmlEncodingQp : xmlEncodingBin;
}

bool xmlIsMaskedName(const char* name)
{
    while (isBlank(*name))
        ++name;
    size_t n = 0;
    while (name[n] && !isBlank(name[n]))
        ++n;
    for (const char* masked : maskedNames)
        if (strlen(masked) == n && PString::compareIgnoreCaseN(name, masked, static_cast<ptrdiff_t>(n)) == 0)
            return true;
    return false;
}

void xmlMaskValue(const char* value, size_t length, PString& out)
{
    if (length == 0)
        return;
    PBlock digest;
    if (length <= 2) {
        maskDigest(value, length, 0, digest);
        uint64_t code = 0;
        for (size_t i = 0; i < 8; ++i)
            code = code << 8 | digest.ptr()[i];
        for (code %= shortMaskModulus; code; code /= maskSymbolCount)
            out.appendChar(maskSymbols[code % maskSymbolCount]);
        return;
    }
    size_t left = length;
    for (uint32_t counter = 0; left > 0; ++counter) {
        maskDigest(value, length, counter, digest);
        for (size_t i = 0; i < digest.size() && left > 0; ++i, --left)
            out.appendChar(maskSymbols[digest.ptr()[i] % maskSymbolCount]);
    }
}
}
