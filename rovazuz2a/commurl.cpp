#include "rovazuz2a/commurl.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/pnumber.h"

namespace
{
const char* endOf(const char* text, const char* end)
{
    return end ? end : text + strlen(text);
}

bool isAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

void CommCgi::urlEncode(PString& out, const char* text, const char* end)
{
    static const char digits[] = "0123456789ABCDEF";
    for (const char* p = text, *e = endOf(text, end); p < e; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ')
            out.appendChar('+');
        else if (isAlnum(c))
            out.appendChar(static_cast<char>(c));
        else
            out.appendChar('%').appendChar(digits[c >> 4]).appendChar(digits[c & 0xF]);
    }
}

void CommCgi::urlDecode(PString& out, const char* text, const char* end)
{
    for (const char* p = text, *e = endOf(text, end); p < e; ++p) {
        if (*p == '%') {
            const int high = p + 1 < e ? p_hexDigit(p[1]) : -1;
            const int low = p + 2 < e ? p_hexDigit(p[2]) : -1;
            if (high < 0 || low < 0)
                throw PInternalError("CommCgi URL: Unexpected symbol after '%' sign");
            if (const char c = static_cast<char>(high << 4 | low))
                out.appendChar(c);
            p += 2;
        } else
            out.appendChar(*p == '+' ? ' ' : *p);
    }
}

void CommCgi::htmlEscape(PString& out, const char* text)
{
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '"':
            out.append("&quot;");
            break;
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        default:
            out.appendChar(*p);
        }
    }
}
