#ifndef rovazuz2a_tests_commrequesttest_h_included
#define rovazuz2a_tests_commrequesttest_h_included

#include <cstdint>
#include <string>

#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commusermsgprefix.h"
#include "rovazuz2a/tests/commcliconntest.h"

// What the tests of request/reply channels share: user bodies of UINT32 request id and one STRING.

struct PostedRequest
{
    uint32_t msgId = 0;
    uint32_t requestId = 0;
    std::string text;
    bool operator==(const PostedRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PostedRequest& r)
{
    return os << "{" << r.msgId << ", " << r.requestId << ", '" << r.text << "'}";
}

// A user message a plain connection posted: three ids, then the block with the prefix and body.
// Yields the message id and the user body; 0 and an empty body for another message type.
inline uint32_t parsePostedUserMsg(const _CommMsg& msg, CommMsgBody& user)
{
    EXPECT_EQ(msg.type, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG);
    if (msg.type != _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG)
        return 0;
    CommMsgParser parser(msg.body);
    uint32_t ids[3];
    const uint8_t* p;
    size_t n;
    parser.parseUINT32(ids[0]).parseUINT32(ids[1]).parseUINT32(ids[2])._parseVarBlock(p, n);
    user._composeFixedBlock(p, n);
    return parseUserMsgPrefix(user);
}

inline PostedRequest parsePostedRequest(const _CommMsg& msg)
{
    PostedRequest out;
    CommMsgBody user;
    out.msgId = parsePostedUserMsg(msg, user);
    if (user._size() == 0)
        return out;
    const char* text = "";
    CommMsgParser body(user);
    body.parseUINT32(out.requestId);
    if (!body.parseEnded())
        body.parseString(text);
    out.text = text;
    return out;
}

// A reply body: the request id and one STRING.
inline CommMsgBody requestBody(uint32_t requestId, const char* text)
{
    CommMsgBody body;
    body.composeUINT32(requestId).composeString(text);
    return body;
}

// The server's user message to conn carrying that body under msgId.
inline _CommMsg serverUserMsg(const CommClientConnection& conn, uint32_t serverPeer, uint32_t msgId,
                              const CommMsgBody& body)
{
    CommMsgBody user;
    user.copyFrom(body);
    composeUserMsgPrefix(user, msgId);
    CommMsgBody more;
    more.composePBlock(user._readPtr(), user._size());
    return serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {conn.getThisId(), serverPeer, conn.getSessionId()},
                     std::move(more));
}

#endif
