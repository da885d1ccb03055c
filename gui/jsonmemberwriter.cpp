#include "gui/jsonmemberwriter.h"

#include "gui/i18n/i18n_enc.h"
#include "plib/pstring.h"

namespace
{
void appendUnitEscape(PString& out, uint32_t unit)
{
    static const char digits[] = "0123456789abcdef";
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out.appendChar(digits[(unit >> shift) & 15]);
}

void appendJsonChar(PString& out, uint32_t c)
{
    switch (c) {
    case '"':
        out.append("\\\"");
        return;
    case '\\':
        out.append("\\\\");
        return;
    case '\b':
        out.append("\\b");
        return;
    case '\t':
        out.append("\\t");
        return;
    case '\n':
        out.append("\\n");
        return;
    case '\f':
        out.append("\\f");
        return;
    case '\r':
        out.append("\\r");
        return;
    default:
        break;
    }
    if (c >= 32 && c <= 127) {
        out.appendChar(static_cast<char>(c));
    } else if (c > 0xFFFF) {
        const uint32_t v = c - 0x10000;
        appendUnitEscape(out, 0xD800 | (v >> 10));
        appendUnitEscape(out, 0xDC00 | (v & 0x3FF));
    } else {
        appendUnitEscape(out, c);
    }
}

void appendQuotedName(PString& out, const char* name)
{
    out.appendChar('"');
    for (const char* p = name ? name : ""; *p; ++p)
        appendJsonChar(out, static_cast<uint8_t>(*p));
    out.append("\":");
}
}

void writeJsonStringMember(PString& out, const char* name, const char* value)
{
    appendQuotedName(out, name);
    out.appendChar('"');
    PStringEncoding::StringParser parser;
    i18nClientEncoding._createParser(parser);
    parser->init(value, nullptr);
    for (int c = parser->nextChar(); c > 0; c = parser->nextChar())
        appendJsonChar(out, static_cast<uint32_t>(c));
    out.appendChar('"');
}

void writeJsonIntMember(PString& out, const char* name, int32_t value)
{
    appendQuotedName(out, name);
    out.appendInt(value);
}
