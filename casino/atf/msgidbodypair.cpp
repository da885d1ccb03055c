#include "casino/atf/msgidbodypair.h"

#include "plib/perror.h"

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
