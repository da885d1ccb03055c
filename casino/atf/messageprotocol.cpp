#include "casino/atf/messageprotocol.h"

#include <cstring>

#include "protocols/atffield.h"

namespace Atf
{
void MessageProtocol::parseMsgFromBody(const CommMsgBody& body)
{
    CommMsgParser parser(body);
    parseMsg(parser);
}

void UnimplementedProtocol::composeMsg(CommMsgBody& out, bool) const
{
    out.appendContent(body);
}

void UnimplementedProtocol::parseMsg(CommMsgParser& parser)
{
    const CommMsgBody& source = parser.getMsgBody();
    const size_t position = parser._shift();
    CommMsgBody rest;
    rest.appendParserRest(source, position);
    body.moveFrom(rest);
    parser.skip(source._size() - position);
}

void UnimplementedProtocol::parseMsgFromBody(const CommMsgBody& b)
{
    body.copyFrom(b);
}

bool UnimplementedProtocol::equals(const MessageProtocol& other) const
{
    if (other.getMsgId() != msgId || *other.getMsgIdString())
        return false;
    const auto& o = static_cast<const UnimplementedProtocol&>(other);
    return FieldForms<CommMsgBody>::equals(body, o.body);
}

void UnimplementedProtocol::clear()
{
    msgId = 0;
    body.clear();
}
}
