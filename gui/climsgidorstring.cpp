#include "gui/climsgidorstring.h"

#include "gui/i18n/i18n_str.h"
#include "plib/stringroutines.h"

namespace
{
const uint16_t internalErrorMark[] = {'I', 'n', 't', 'e', 'r', 'n', 'a', 'l', ' ', 'E', 'r', 'r', 'o', 'r', ' ', 0};

bool hasId(const CliMsgId& id)
{
    return id.table && id.index != 0;
}

void appendHtmlEscaped(PString& out, const char* text)
{
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\n': out.append("<br>"); break;
        default: {
            const char one[2] = {*p, 0};
            out.append(one);
        }
        }
    }
}
}

void cliAppendUtf8(PString& out, const PUniString& text)
{
    const uint16_t* p = text.c_str();
    while (*p) {
        uint32_t c = *p++;
        if (c >= 0xD800 && c < 0xDC00 && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        PUtf8::appendChar(out, c);
    }
}

PUniString cliUniFromUtf8(const char* utf8)
{
    PUniString out;
    const char* pos = utf8 ? utf8 : "";
    for (int c; (c = PUtf8::nextChar(pos, nullptr)) > 0;) {
        if (c >= 0x10000) {
            out.appendUnit(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.appendUnit(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.appendUnit(static_cast<uint16_t>(c));
        }
    }
    return out;
}

CliMsgIdOrString CliMsgIdOrString::literal(const char* utf8)
{
    return CliMsgIdOrString(cliUniFromUtf8(utf8));
}

void CliMsgIdOrString::lookUpKey()
{
    if (!*key.c_str())
        return;
    id = CliMsgId(key.c_str());
    lookedUpKey.assign(key);
    key.assign("");
}

bool CliMsgIdOrString::getText(PString& out)
{
    lookUpKey();
    if (hasId(id)) {
        PString formatted;
        i18nFormat(formatted, i18nCurrentLocale, id);
        appendHtmlEscaped(out, formatted.c_str());
        return true;
    }
    if (text.isEmpty())
        return false;
    cliAppendUtf8(out, text);
    return true;
}

PUniString& CliMsgIdOrString::resolveKey(PUniString& out)
{
    lookUpKey();
    if (hasId(id)) {
        PString formatted;
        i18nFormat(formatted, i18nCurrentLocale, id);
        out = cliUniFromUtf8(formatted.c_str());
    } else {
        out = text;
    }
    return out;
}

bool CliMsgIdOrString::isInternalError() const
{
    if (*key.c_str() || hasId(id) || text.isEmpty())
        return false;
    const size_t markLength = PUniString::length(internalErrorMark);
    for (const uint16_t* p = text.c_str(); *p; ++p)
        if (PUniString::compareN(p, internalErrorMark, markLength) == 0)
            return true;
    return false;
}

void CliMsgIdOrString::describe(PString& out) const
{
    if (*key.c_str())
        out.append(key);
    else if (*lookedUpKey.c_str())
        out.append(lookedUpKey);
    else
        cliAppendUtf8(out, text);
}
