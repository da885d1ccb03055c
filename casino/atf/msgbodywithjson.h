#ifndef casino_atf_msgbodywithjson_h_included
#define casino_atf_msgbodywithjson_h_included

#include <cstdint>

#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

class I18nPString;

// A payload composed twice at once: as binary fields in the body and as members of a JSON object
// text. sz records the body's content size at which json was last brought in step with it; a plain
// compose into the body leaves the JSON text out of step, and the next named compose drops it.
class MsgBodyWithJSON : public CommMsgBody
{
public:
    MsgBodyWithJSON() = default;

    // Composes the value's binary form, then adds the member to the JSON text.
    MsgBodyWithJSON& composeI18nPString(const char* name, const I18nPString& value);

    // Adds member (JSON members without braces, never null) to the JSON text, when that text was
    // in step at sizeBefore; otherwise wipes the text and logs a warning.
    void appendJSONString(uint32_t sizeBefore, const char* member, uint32_t sizeAfter);

    PString json;
    uint32_t sz = 0;

private:
    void _wipeJSON();
};

#endif
