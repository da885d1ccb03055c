#include "casino/atf/messageprotocol.h"

#include <cstring>

#include "casino/atf/jsoncomposer.h"
#include "casino/atf/jsonreader.h"
#include "casino/atf/xmlreader.h"
#include "casino/atf/xmlwriter.h"
#include "plib/ptime.h"
#include "protocols/atffield.h"

namespace Atf
{
const char* MessageProtocol::toXmlString(PString& out, bool stamp) const
{
    uint64_t ticks = 0;
    uint32_t mtime = 0;
    if (stamp)
    {
        uint32_t ms = 0;
        ticks = static_cast<uint64_t>(currentTimeSecMs(&ms)) * 1000 + ms;
        mtime = currentTimeSecMs();
    }
    return _toXmlString(out, ticks, mtime);
}

void MessageProtocol::parseMsgFromBody(const CommMsgBody& body)
{
    CommMsgParser parser(body);
    parseMsg(parser);
}

const char* UnimplementedProtocol::_toXmlString(PString& out, uint64_t ticks, uint32_t mtime) const
{
    emptyText(out);
    out.append("<message>");
    xmlComposeUINT32("msgid", msgId, out);
    if (ticks)
        xmlComposeUINT64("ticks", ticks, out);
    if (mtime)
        xmlComposeUINT32("mtime", mtime, out);
    xmlComposeMsgBody("body", body, out);
    return out.append("</message>").c_str();
}

const char* UnimplementedProtocol::toTraceString(PString& out) const
{
    emptyText(out);
    out.append("msgid=").appendUint(msgId).append(",msgbody[size=").appendUint64(body._size()).append("]={");
    xmlEncodeMsgBody(body, out);
    return out.appendChar('}').c_str();
}

bool UnimplementedProtocol::fromXmlString(const PString& xml)
{
    return xmlFindMsgBody("/message/body", xml.c_str(), body);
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
