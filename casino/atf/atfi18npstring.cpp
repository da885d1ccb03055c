#include "casino/atf/atfi18npstring.h"

namespace Atf
{
const char* i18nToTraceString(const I18nPString& value, PString& out)
{
    out.append("{i18n=[");
    uint32_t locale;
    PString text;
    for (size_t i = 0; value.getAt(i, locale, text); ++i)
    {
        if (i)
            out.appendChar(',');
        out.append("{locale=").appendUint(locale).append(",msg=").append(text).appendChar('}');
    }
    return out.append("]}").c_str();
}
}
