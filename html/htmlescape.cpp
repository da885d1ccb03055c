#include "html/htmlescape.h"

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pstringencoding.h"

namespace
{
constexpr unsigned char utf8Marker = 0x10;

void appendEscapedMultiline(PString& out, int32_t c)
{
    switch (c) {
    case '&': i18nAppendAscii(out, "&amp;"); break;
    case '"': i18nAppendAscii(out, "&quot;"); break;
    case '\'': i18nAppendAscii(out, "&apos;"); break;
    case '<': i18nAppendAscii(out, "&lt;"); break;
    case '>': i18nAppendAscii(out, "&gt;"); break;
    case '\n': i18nAppendAscii(out, "<br>"); break;
    case '\r': break;
    default: i18nAppendUniCharAware(out, c);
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
}

void htmlEscapeMultiline(PString& out, const char* text, const char* end)
{
    decodeClientText(text, end, [&out](int32_t c) { appendEscapedMultiline(out, c); });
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
