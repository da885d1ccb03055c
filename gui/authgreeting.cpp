#include "gui/authgreeting.h"

#include "rovazuz2a/commmsgbody.h"

bool authGreetingCode(const CommMsgBody* greeting, uint32_t& code)
{
    uint32_t unused;
    if (!greeting || greeting->_size() < sizeof unused)
        return false;
    CommMsgParser parser(*greeting);
    parser.parseUINT32(unused);
    if (parser.parseEnded())
        return false;
    CommMsgBody nested;
    parser.parseMsgBody(nested);
    CommMsgParser inner(nested);
    inner.parseUINT32(code);
    if (!inner.parseEnded()) {
        const char* text;
        inner.parseString(text);
    }
    return true;
}
