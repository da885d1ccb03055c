#ifndef casino_atf_msgidbodypair_h_included
#define casino_atf_msgidbodypair_h_included

#include <cstdint>
#include <memory>

#include "casino/atf/messageprotocol.h"

// A message id with that message's body, for a field that carries any message of a family. Its text
// forms and equality show the message itself, made by the family the derived class serves.
class MsgIdBodyPair
{
public:
    MsgIdBodyPair() = default;
    MsgIdBodyPair(const MsgIdBodyPair&) = delete;
    MsgIdBodyPair& operator=(const MsgIdBodyPair&) = delete;
    virtual ~MsgIdBodyPair() = default;

    // A new message of the class msgId names, or null when the family has none.
    virtual std::unique_ptr<Atf::MessageProtocol> createMessage() const = 0;

    // msgId as 4 bytes, then msgBody as one nested body.
    void composeMsg(CommMsgBody& body) const;
    void parseMsg(CommMsgParser& parser);
    // Same id, then both bodies empty, else the two messages made and parsed are equal.
    bool equals(const MsgIdBodyPair& other) const;
    // Appends "{msgId=ID,msgBody={MESSAGE TRACE}}" and returns out's text.
    const char* toTraceString(PString& out) const;

    uint32_t msgId = 0;
    CommMsgBody msgBody;

protected:
    // The message made and parsed from msgBody; a null one is PAssert.
    std::unique_ptr<Atf::MessageProtocol> parsedMessage() const;
};

#endif
