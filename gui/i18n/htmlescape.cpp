#include "gui/i18n/htmlescape.h"

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pstringencoding.h"

namespace
{
constexpr unsigned char utf8Marker = 0x10;

// The replacement of a character in one form: null keeps the character, "" drops it.
using EscapeRule = const char* (*)(int32_t c);

const char* singleLine(int32_t c)
{
    switch (c) {
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}

const char* multiline(int32_t c)
{
    switch (c) {
    case '\n': return "<br>";
    case '\r': return "";
    default: return singleLine(c);
    }
}

const char* scriptStringInHtml(int32_t c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "\\\"";
    case '\'': return "\\'";
    case '\n': return " ";
    case '\r': return "";
    default: return nullptr;
    }
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// One UTF-8 character from p (before end): the character, 0 for a sequence that gives nothing, -1
// for one cut off by the end or the zero. p moves past what was read.
int32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;
    int follow = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (follow == 0)
        return 0;
    int32_t c = lead & (0x3F >> follow);
    while (follow-- > 0) {
        if (p == end || *p == 0)
            return -1;
        const unsigned char b = *p++;
        if (!isContinuation(b))
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

// Calls put for every character of a client-encoding text.
template<class Put>
void decodeClientText(const char* text, const char* end, Put put)
{
    if (!text || !*text)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* stop = end ? reinterpret_cast<const unsigned char*>(end) : nullptr;
    const auto more = [&] { return p != stop && *p != 0; };
    if (*p == utf8Marker) {
        for (++p; more();) {
            const int32_t c = nextUtf8(p, stop);
            if (c < 0)
                return;
            if (c > 0)
                put(c);
        }
        return;
    }
    while (more()) {
        uint16_t unit = 0;
        uint16_t* unitOut = &unit;
        const char* in = reinterpret_cast<const char*>(p);
        PStringEncodingCodePage::decodeChars(unitOut, &unit + 1, in, in + 1);
        p = reinterpret_cast<const unsigned char*>(in);
        if (unitOut != &unit)
            put(unit);
    }
}

template<EscapeRule rule>
void escapeClientText(PString& out, const char* text, const char* end)
{
    decodeClientText(text, end, [&out](int32_t c) {
        if (const char* replacement = rule(c))
            i18nAppendAscii(out, replacement);
        else
            i18nAppendUniCharAware(out, c);
    });
}
}

void htmlEscape(PString& out, const char* text, const char* end)
{
    escapeClientText<singleLine>(out, text, end);
}

void htmlEscapeMultiline(PString& out, const char* text, const char* end)
{
    escapeClientText<multiline>(out, text, end);
}

void htmlEscapeScriptString(PString& out, const char* text, const char* end)
{
    escapeClientText<scriptStringInHtml>(out, text, end);
}

void formatMessageHtml(PString& out, const CliMsgId& id, const char* a0, const char* a1, const char* a2,
                       const char* a3, const char* a4)
{
    if (i18nMessageFlags(id) & 1) {
        i18nFormat(out, i18nCurrentLocale, id, a0, a1, a2, a3, a4);
        return;
    }
    PString formatted;
    i18nFormat(formatted, i18nCurrentLocale, id, a0, a1, a2, a3, a4);
    htmlEscapeMultiline(out, formatted.c_str());
}
