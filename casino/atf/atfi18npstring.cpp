#include "casino/atf/atfi18npstring.h"

namespace Atf
{
const char* i18nToTraceString(const I18nPString& value, PString& out)
{
    out.append("{i18n=[");
    bool first = true;
    for (const I18nPString::Entry& pair : value.pairs())
    {
        if (!first)
            out.appendChar(',');
        first = false;
        out.append("{locale=").appendUint(pair.locale).append(",msg=").append(pair.text).appendChar('}');
    }
    return out.append("]}").c_str();
}
}
