#ifndef rovazuz2a_commurl_h_included
#define rovazuz2a_commurl_h_included

#include "plib/pstring.h"

// Form coding of URL query values and escaping of text for HTML.
class CommCgi
{
public:
    // Appends [text, end) with letters and digits as they are, a space as '+' and every other byte
    // as "%XX"; a null end means up to the terminating zero.
    static void urlEncode(PString& out, const char* text, const char* end = nullptr);
    // Appends the decoded bytes of [text, end); a decoded zero byte is left out. PInternalError
    // "CommCgi URL: Unexpected symbol after '%' sign" for a broken escape (what came before stays).
    static void urlDecode(PString& out, const char* text, const char* end = nullptr);
    // Appends text with '"', '&', '<' and '>' as entities.
    static void htmlEscape(PString& out, const char* text);
};

#endif
