#ifndef casino_atf_messageprotocol_h_included
#define casino_atf_messageprotocol_h_included

#include <cstdint>

#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

namespace Atf
{
// The base of every message of the full generated pattern. The message id and name travel beside
// the body, never in it. Text operations empty out first (keeping its buffer) and return its text.
class MessageProtocol
{
public:
    virtual ~MessageProtocol() = default;

    // The XML form in its envelope; with stamp the wall clock gives ticks (milliseconds) and mtime.
    virtual const char* toXmlString(PString& out, bool stamp = false) const;
    // The envelope with given stamps; 0 leaves a stamp out.
    virtual const char* _toXmlString(PString& out, uint64_t ticks, uint32_t mtime) const = 0;

    virtual const char* toTraceString(PString& out) const = 0;
    // Reads the fields of /message/struct, else parses the body of /message/body; false (never an
    // exception) for an unknown element, a failed conversion or text left after the elements.
    virtual bool fromXmlString(const PString& xml) = 0;
    // The JSON object of the fields; 64-bit numbers as quoted decimal texts.
    virtual const char* toJSONString(PString& out) const = 0;
    // Reads the fields from a JSON object text; an absent member is PError "json failed to parse
    // field 'NAME'!". Fields not read keep their values.
    virtual void parseFromJSONString(const PString& json) = 0;
    // The compose flag is handed to every field composed inside; set, a body with JSON leaves its
    // JSON extension out. The client's own senders pass it set.
    virtual void composeMsg(CommMsgBody& body, bool composeFlag = true) const = 0;
    // Reads the fields at the parser's position; bytes left after them are no error.
    virtual void parseMsg(CommMsgParser& parser) = 0;
    // parseMsg over the whole body; nothing is copied.
    virtual void parseMsgFromBody(const CommMsgBody& body);
    virtual uint32_t getMsgId() const = 0;
    virtual const char* getMsgIdString() const = 0;
    // Same id and name, then the fields (a conditional field whatever its condition).
    virtual bool equals(const MessageProtocol& other) const = 0;
    virtual void clear() = 0;

protected:
    MessageProtocol() = default;
    MessageProtocol(const MessageProtocol&) = default;
    MessageProtocol(MessageProtocol&&) = default;
    MessageProtocol& operator=(const MessageProtocol&) = default;
    MessageProtocol& operator=(MessageProtocol&&) = default;
};

// A message whose id has no class: it keeps the id and the raw body.
class UnimplementedProtocol : public MessageProtocol
{
public:
    UnimplementedProtocol() = default;
    explicit UnimplementedProtocol(uint32_t id) : msgId(id) {}

    // The envelope with the raw body as its body element; no struct element.
    const char* _toXmlString(PString& out, uint64_t ticks, uint32_t mtime) const override;
    // "msgid=ID,msgbody[size=N]={ENCODED}"
    const char* toTraceString(PString& out) const override;
    // Only the raw body, from /message/body.
    bool fromXmlString(const PString& xml) override;
    // {"msgId":ID,"body":{}}: the body is not carried in JSON.
    const char* toJSONString(PString& out) const override;
    // Needs both members; the raw body becomes empty.
    void parseFromJSONString(const PString& json) override;
    // Appends the raw body's content unchanged, without nesting.
    void composeMsg(CommMsgBody& body, bool composeFlag = true) const override;
    // The raw body becomes what is left of the parser's body; the parser moves to its end.
    void parseMsg(CommMsgParser& parser) override;
    void parseMsgFromBody(const CommMsgBody& b) override;
    uint32_t getMsgId() const override { return msgId; }
    const char* getMsgIdString() const override { return ""; }
    bool equals(const MessageProtocol& other) const override;
    void clear() override;

    uint32_t msgId = 0;
    CommMsgBody body;
};
}

#endif
