#include "casino/atf/jsoncomposer.h"

#include <cstdio>
#include <utility>

#include "casino/atf/atfblanks.h"
#include "casino/atf/i18npstring.h"
#include "plib/pstringencoding.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
constexpr char hexDigits[] = "0123456789ABCDEF";

// Two-character escapes; every other control character goes as \u00XX.
struct ShortEscape
{
    char ch;
    const char* text;
};
constexpr ShortEscape shortEscapes[] = {
    {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\f', "\\f"}, {'\r', "\\r"},
    {'"', "\\\""}, {'/', "\\/"},  {'\\', "\\\\"},
};

constexpr uint32_t lastCodePoint = 0x10FFFF;

void appendUnitEscape(PString& out, uint32_t unit)
{
    const char escape[] = {'\\', 'u', hexDigits[(unit >> 12) & 0xF], hexDigits[(unit >> 8) & 0xF],
                           hexDigits[(unit >> 4) & 0xF], hexDigits[unit & 0xF]};
    out.appendN(escape, sizeof escape);
}

void appendEscapedChar(PString& out, uint32_t ch)
{
    for (const ShortEscape& e : shortEscapes)
        if (ch == static_cast<unsigned char>(e.ch))
        {
            out.append(e.text);
            return;
        }
    if (ch < 0x20 || (ch >= 0x80 && ch <= 0xFFFF))
        appendUnitEscape(out, ch);
    else if (ch < 0x80)
        out.appendChar(static_cast<char>(ch));
    else
    {
        const uint32_t v = ch - 0x10000;
        appendUnitEscape(out, 0xD800 + (v >> 10));
        appendUnitEscape(out, 0xDC00 + (v & 0x3FF));
    }
}

// The last character of text that is not white space, or 0 when there is none.
char lastNonBlank(const PString& text)
{
    const char* begin = text.c_str();
    for (const char* p = begin + text.length(); p != begin; --p)
        if (!Atf::isBlank(p[-1]))
            return p[-1];
    return 0;
}
}

namespace Atf
{
JsonComposer::JsonComposer(PString& target_, bool closeObject_) : target(&target_), closeObject(closeObject_)
{
    if (closeObject)
        target->append("{}");
}

void JsonComposer::nextMember()
{
    if (closeObject)
    {
        const bool first = std::exchange(firstMember, false);
        if (!target->isEmpty())
        {
            // The object's closing brace goes; after the first member a comma takes its place.
            char& last = target->p[target->length() - 1];
            if (first)
            {
                last = '\0';
                --target->sz;
            }
            else
                last = ',';
        }
        else if (!first)
            target->appendChar(',');
        return;
    }
    const char last = lastNonBlank(*target);
    if (last != 0 && last != '[' && last != '{')
        target->appendChar(',');
}

void JsonComposer::composeName(const char* name)
{
    if (!name || !*name)
        return;
    appendEscaped(name, *target);
    target->appendChar(':');
}

template <class F>
JsonComposer& JsonComposer::_member(const char* name, F&& writeValue)
{
    nextMember();
    composeName(name);
    writeValue(*target);
    if (closeObject)
        target->appendChar('}');
    return *this;
}

JsonComposer& JsonComposer::composeString(const char* name, const char* value)
{
    return _member(name, [value](PString& out) { appendEscaped(value, out); });
}

JsonComposer& JsonComposer::composeBool(const char* name, bool value)
{
    return _member(name, [value](PString& out) { out.append(value ? "true" : "false"); });
}

JsonComposer& JsonComposer::composeChar(const char* name, char value)
{
    return _member(name, [value](PString& out) {
        if (!value) {
            out.append("null");
            return;
        }
        // A bare quote or backslash would break the string for every reader: those two are escaped.
        out.appendChar('"');
        if (value == '"' || value == '\\')
            out.appendChar('\\');
        out.appendChar(value).appendChar('"');
    });
}

JsonComposer& JsonComposer::composeInt(const char* name, int32_t value)
{
    return _member(name, [value](PString& out) { out.appendInt(value); });
}

JsonComposer& JsonComposer::composeUint(const char* name, uint32_t value)
{
    return _member(name, [value](PString& out) { out.appendUint(value); });
}

JsonComposer& JsonComposer::composeInt64(const char* name, int64_t value)
{
    return _member(name, [value](PString& out) { out.appendChar('"').appendInt64(value).appendChar('"'); });
}

JsonComposer& JsonComposer::composeUint64(const char* name, uint64_t value)
{
    return _member(name, [value](PString& out) { out.appendChar('"').appendUint64(value).appendChar('"'); });
}

JsonComposer& JsonComposer::composePBlock(const char* name, const _PBlock& value)
{
    return _member(name, [&value](PString& out) {
        out.appendChar('"');
        CommSSLBase64::encode(out, value.ptr(), value.size());
        out.appendChar('"');
    });
}

JsonComposer& JsonComposer::composeSrvTime(const char* name, const CommSrvTime& value)
{
    return _member(name, [&value](PString& out) {
        char text[40] = "";
        if (value._year)
            snprintf(text, sizeof text, "%4u-%02u-%02u %02u:%02u:%02u", value._year, value._month, value._day,
                     value._hour, value._minute, value._second);
        out.appendChar('"').append(text).appendChar('"');
    });
}

JsonComposer& JsonComposer::composeSrvDate(const char* name, const CommSrvDate& value)
{
    return _member(name, [&value](PString& out) {
        char text[24] = "";
        if (value._year)
            snprintf(text, sizeof text, "%4u-%02u-%02u", value._year, value._month, value._day);
        out.appendChar('"').append(text).appendChar('"');
    });
}

JsonComposer& JsonComposer::composeNull(const char* name)
{
    return _member(name, [](PString& out) { out.append("null"); });
}

JsonComposer& JsonComposer::composeI18nPString(const char* name, const I18nPString& value)
{
    return _member(name, [&value](PString& out) { value.toJSONString(out); });
}

void JsonComposer::appendEscaped(const char* text, PString& out)
{
    static const PStringEncodingPStringX clientText;
    PStringEncoding::StringParser parser;
    clientText._createParser(parser);
    parser->init(text, nullptr);

    out.appendChar('"');
    // A value beyond Unicode has no JSON form: like a bad sequence, it ends the text.
    for (int ch = parser->nextChar(); ch > 0 && static_cast<uint32_t>(ch) <= lastCodePoint; ch = parser->nextChar())
        appendEscapedChar(out, static_cast<uint32_t>(ch));
    out.appendChar('"');
}
}
