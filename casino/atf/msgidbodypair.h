#ifndef casino_atf_msgidbodypair_h_included
#define casino_atf_msgidbodypair_h_included

#include <cstdint>
#include <memory>

#include "casino/atf/messageprotocol.h"

class MsgBodyWithJSON;
namespace Atf
{
class BodyOrJsonParser;
}

// A message id with that message's body, for a field that carries any message of a family. Its text
// forms and equality show the message itself, made by the family the derived class serves.
class MsgIdBodyPair
{
public:
    MsgIdBodyPair() = default;
    MsgIdBodyPair(const MsgIdBodyPair&) = delete;
    MsgIdBodyPair& operator=(const MsgIdBodyPair&) = delete;
    MsgIdBodyPair(MsgIdBodyPair&&) = default;
    MsgIdBodyPair& operator=(MsgIdBodyPair&&) = default;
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
    // msgId by name; the body from the body (not carried in JSON).
    void parseFields(Atf::BodyOrJsonParser& reader);
    // "<NAME>", the msgId element, the message's whole envelope without stamps, "</NAME>".
    const char* toXmlString(const char* name, PString& out) const;
    // Reads msgId, then message elements composed into msgBody; false on anything else.
    bool fromXmlString(const PString& text);
    // Appends {msgId:ID,msgBody:{}} (names without quotes; the body is not carried).
    const char* toJSONString(PString& out) const;
    // Needs msgId and msgBody: else PError "invalid json string for MsgIdBodyPair: " + text.
    void parseFromJSONString(const PString& text);
    // The binary form into value; its JSON form too when value held no binary content, else
    // its members join value's JSON text.
    void composeWithJSON(MsgBodyWithJSON& value) const;

    uint32_t msgId = 0;
    CommMsgBody msgBody;

protected:
    // The message made and parsed from msgBody; a null one is PAssert.
    std::unique_ptr<Atf::MessageProtocol> parsedMessage() const;
};

#endif
