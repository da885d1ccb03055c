#include "gui/i18n/uriescape.h"

#include <charconv>
#include <cstring>

#include "gui/i18n/i18n_enc.h"

namespace
{
const char* const uriAllowed = "-_.!~*'()";
const char* const hexDigits = "0123456789ABCDEF";

void appendEscapedByte(PString& out, uint8_t byte, const char* allowed, char escape)
{
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte != 0 && strchr(allowed, byte) != nullptr);
    if (plain) {
        out.appendChar(static_cast<char>(byte));
        return;
    }
    out.appendChar(escape);
    out.appendChar(hexDigits[byte >> 4]);
    out.appendChar(hexDigits[byte & 15]);
}
}

void uriEscapeChar(PString& out, uint32_t codePoint, const char* allowed, char escape)
{
    char bytes[4];
    size_t count;
    if (codePoint < 0x80) {
        bytes[0] = static_cast<char>(codePoint);
        count = 1;
    } else if (codePoint < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 2;
    } else if (codePoint < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 4;
    }
    for (size_t i = 0; i < count; ++i)
        appendEscapedByte(out, static_cast<uint8_t>(bytes[i]), allowed, escape);
}

void uriEscape(PString& out, const char* text, const char* end)
{
    if (!text || text == end || !*text)
        return;
    PStringEncoding::StringParser parser;
    i18nClientEncoding._createParser(parser);
    parser->init(text, end);
    for (int c = parser->nextChar(); c > 0; c = parser->nextChar())
        uriEscapeChar(out, static_cast<uint32_t>(c), uriAllowed, '%');
}

void uriEscapeWide(PString& out, const uint16_t* text, const uint16_t* end)
{
    for (const uint16_t* p = text; p && p != end && *p; ++p) {
        uint32_t c = *p;
        // A surrogate pair is one code point.
        if (c >= 0xD800 && c < 0xDC00 && p + 1 != end && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        uriEscapeChar(out, c, uriAllowed, '%');
    }
}

void uriEscapeBytes(PString& out, const char* text, const char* end)
{
    for (const char* p = text; p && p != end && *p; ++p)
        uriEscapeChar(out, static_cast<uint8_t>(*p), uriAllowed, '%');
}

void uriEscapeOne(PString& out, uint32_t codePoint)
{
    uriEscapeChar(out, codePoint, uriAllowed, '%');
}

void uriUnescape(PString& out, const char* text, const char* end)
{
    if (!text)
        return;
    const char* stop = end ? end : text + strlen(text);
    PString bytes;
    for (const char* p = text; p < stop && *p;) {
        if (*p != '%') {
            bytes.appendChar(*p++);
            continue;
        }
        if (stop - p < 3 || !p[1] || !p[2])
            break;
        // The pair's leading hexadecimal digits; none gives 0.
        int value = 0;
        std::from_chars(p + 1, p + 3, value, 16);
        if (value != 0)
            bytes.appendChar(static_cast<char>(value));
        p += 3;
    }
    i18nAppendUtf8(out, bytes.c_str());
}
