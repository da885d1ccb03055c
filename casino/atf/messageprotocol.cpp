#include "casino/atf/messageprotocol.h"

#include <cstring>

#include "casino/atf/jsoncomposer.h"
#include "casino/atf/jsonreader.h"
#include "protocols/atffield.h"

namespace Atf
{
void MessageProtocol::parseMsgFromBody(const CommMsgBody& body)
{
    CommMsgParser parser(body);
    parseMsg(parser);
}

const char* UnimplementedProtocol::toJSONString(PString& out) const
{
    emptyText(out);
    JsonComposer composer(out, true);
    composer.composeUint("msgId", msgId);
    composer.nextMember();
    composer.composeName("body");
    return out.append("{}}").c_str();
}

void UnimplementedProtocol::parseFromJSONString(const PString& json)
{
    JsonReader reader(json.c_str());
    uint32_t id = 0;
    PString dropped;
    const bool hasId = reader.takeUINT32("msgId", id);
    if (!hasId || !reader.takeField("body", dropped))
        throwFormatted("failed to load JSON string: '%s' for UnimplementedProtocol.", json.c_str());
    msgId = id;
    body.clear();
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
