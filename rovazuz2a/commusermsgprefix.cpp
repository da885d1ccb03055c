#include "rovazuz2a/commusermsgprefix.h"

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

void composeUserMsgPrefix(CommMsgBody& body, uint32_t msgId)
{
    uint8_t* p = body._createPrefix(commUserMsgPrefixSize);
    write_u32_be(p, msgId);
    p[4] = commUserMsgPrefixMark;
}

void composeUserMsgHead(CommMsgBody& body, uint32_t peerId, uint32_t thisId, uint32_t sessionId)
{
    const uint32_t length = static_cast<uint32_t>(body._size());
    uint8_t* p = body._createPrefix(commUserMsgHeadSize);
    write_u32_be(p, peerId);
    write_u32_be(p + 4, thisId);
    write_u32_be(p + 8, sessionId);
    write_u32_be(p + 12, length);
}

uint32_t parseUserMsgPrefix(CommMsgBody& body)
{
    if (body._size() < commUserMsgPrefixSize)
        throw PInternalError("USERMSG: insufficient space for prefix");
    const uint8_t* p = body._readPtr();
    if (p[4] != commUserMsgPrefixMark)
        throw PInternalError("USERMSG: format string is too long");
    const uint32_t msgId = read_u32_be(p);
    body._skipPrefix(commUserMsgPrefixSize);
    return msgId;
}
