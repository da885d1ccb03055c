#include "casino/atf/msgidbodypair.h"

#include <cstring>

#include "casino/atf/bodyorjsonparser.h"
#include "casino/atf/jsonreader.h"
#include "casino/atf/msgbodywithjson.h"
#include "casino/atf/xmlreader.h"
#include "casino/atf/xmlwriter.h"
#include "plib/perror.h"
#include "plib/pnumber.h"

void MsgIdBodyPair::composeMsg(CommMsgBody& body) const
{
    body.composeINT32(static_cast<int32_t>(msgId)).composeMsgBody(msgBody);
}

void MsgIdBodyPair::parseMsg(CommMsgParser& parser)
{
    parser.parseUINT32(msgId).parseMsgBody(msgBody);
}

std::unique_ptr<Atf::MessageProtocol> MsgIdBodyPair::parsedMessage() const
{
    std::unique_ptr<Atf::MessageProtocol> message = createMessage();
    if (!message)
        throw PAssert("", "casino/atf/autopointer", __LINE__);
    message->parseMsgFromBody(msgBody);
    return message;
}

bool MsgIdBodyPair::equals(const MsgIdBodyPair& other) const
{
    if (msgId != other.msgId)
        return false;
    if (msgBody._size() == 0 && other.msgBody._size() == 0)
        return true;
    return parsedMessage()->equals(*other.parsedMessage());
}

const char* MsgIdBodyPair::toTraceString(PString& out) const
{
    out.append("{msgId=").appendUint(msgId).append(",msgBody={");
    PString message;
    parsedMessage()->toTraceString(message);
    return out.append(message).append("}}").c_str();
}

void MsgIdBodyPair::parseFields(Atf::BodyOrJsonParser& reader)
{
    reader.parseUINT32("msgId", msgId);
    reader.parseMsgBody("msgBody", msgBody);
}

const char* MsgIdBodyPair::toXmlString(const char* name, PString& out) const
{
    out.appendChar('<').append(name).appendChar('>');
    Atf::xmlComposeUINT32("msgId", msgId, out);
    PString envelope;
    parsedMessage()->toXmlString(envelope, false);
    out.append(envelope);
    return out.append("</").append(name).appendChar('>').c_str();
}

bool MsgIdBodyPair::fromXmlString(const PString& text)
{
    const char* cursor = text.c_str();
    PString name, type;
    PBlock element;
    while (Atf::xmlReadElement(cursor, name, element, type))
    {
        if (name == "msgId")
        {
            msgId = p_atou(element.size() ? reinterpret_cast<const char*>(element.ptr()) : "");
            continue;
        }
        PString inner;
        if (!(name == "message") || !msgId || !Atf::xmlAssignString(element, inner))
            return false;
        const PString wrapped = PString("<message>").append(inner).append("</message>");
        std::unique_ptr<Atf::MessageProtocol> message = createMessage();
        if (!message)
            throw PAssert("", "casino/atf/autopointer", __LINE__);
        if (!message->fromXmlString(wrapped))
            return false;
        message->composeMsg(msgBody, true);
    }
    return true;
}

const char* MsgIdBodyPair::toJSONString(PString& out) const
{
    return out.append("{msgId:").appendUint(msgId).append(",msgBody:{}}").c_str();
}

void MsgIdBodyPair::parseFromJSONString(const PString& text)
{
    Atf::JsonReader reader(text.c_str());
    uint32_t id = 0;
    PString dropped;
    const bool hasId = reader.takeUINT32("msgId", id);
    if (!hasId || !reader.takeField("msgBody", dropped))
        throw PError(PString("invalid json string for MsgIdBodyPair: ").append(text).c_str());
    msgId = id;
}

void MsgIdBodyPair::composeWithJSON(MsgBodyWithJSON& value) const
{
    const uint32_t before = static_cast<uint32_t>(value._size());
    composeMsg(value);
    const uint32_t after = static_cast<uint32_t>(value._size());
    PString object;
    toJSONString(object);
    value.appendJSONObject(before, object, after);
}
