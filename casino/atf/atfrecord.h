#ifndef casino_atf_atfrecord_h_included
#define casino_atf_atfrecord_h_included

#include <cstdint>
#include <memory>

#include "casino/atf/bodyorjsonparser.h"
#include "casino/atf/jsoncomposer.h"
#include "casino/atf/messageprotocol.h"
#include "casino/atf/xmlreader.h"
#include "protocols/thinatfstruct.h"

// The full generated pattern: structures (Atf::Record) and messages (Atf::Message) given by a base
// from the class's field list, as in the thin pattern (casino/atf/atfrecordwalkers.h holds the
// walkers; one .cpp per family includes them and instantiates the bases).
namespace Atf
{
// Travel is InlineBody (fields in place) or NestedBody (one nested body).
template <class T, class Travel = NestedBody>
struct Record
{
    using AtfRecordTravel = Travel;

    void clear();
    bool equals(const T& other) const;
    // Appends "{name=value,...}" and returns out's text.
    const char* toTraceString(PString& out) const;
    void composeMsg(CommMsgBody& body, bool composeFlag = true) const;
    // A nested body is read whole, without size limit; bytes left in it are ignored.
    void parseMsg(CommMsgParser& parser);
    static void validateBody(CommMsgParser& parser, AtfValidator* validator, const char* path, PString& report);
    // Appends "<NAME>", the field elements and the closing tag.
    const char* toXmlString(const char* name, PString& out) const;
    // Reads the child elements of the record's element; true when they are used up.
    bool fromXmlString(const PString& text);
    // Appends the JSON object.
    const char* toJSONString(PString& out) const;
    // Reads the members of a JSON object text; an absent one is the parse-field PError.
    void parseFromJSONString(const PString& text);
    // Reads the fields by name through the field reader; a nested-body record opens its level first.
    void parseFields(BodyOrJsonParser& reader);
    // Reports the fields under path + "." + field; members left unread go to report.
    static void validateJson(const char* text, AtfValidator* validator, const char* path, PString& report);

    static const T& defaults();
};

// A message: T also has static constexpr msgId and msgName.
template <class T>
class Message : public MessageProtocol
{
public:
    const char* toTraceString(PString& out) const override;
    void composeMsg(CommMsgBody& body, bool composeFlag = true) const override;
    void parseMsg(CommMsgParser& parser) override;
    uint32_t getMsgId() const override { return T::msgId; }
    const char* getMsgIdString() const override { return T::msgName; }
    bool equals(const MessageProtocol& other) const override;
    void clear() override;

    const char* _toXmlString(PString& out, uint64_t ticks, uint32_t mtime) const override;
    bool fromXmlString(const PString& xml) override;
    const char* toJSONString(PString& out) const override;
    void parseFromJSONString(const PString& json) override;

    // A validator that declines the message ends the read at once; one that wants no fields still
    // has their limits checked. Bytes or members left unread go to report.
    static void validateBody(CommMsgParser& parser, AtfValidator* validator, PString& report);
    static void validateJson(const char* text, AtfValidator* validator, PString& report);

    static const T& defaults();
};

template <class V>
concept RecordType = requires { typename V::AtfRecordTravel; };

template <RecordType V>
struct FieldForms<V>
{
    static constexpr ValidateKind validateKind = ValidateKind::composite;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const V& v, bool composeFlag = true) { v.composeMsg(body, composeFlag); }
    static void parse(CommMsgParser& parser, V& v, const char*) { v.parseMsg(parser); }
    static void trace(PString& out, const V& v) { v.toTraceString(out); }
    static bool equals(const V& a, const V& b) { return a.equals(b); }
    static void clear(V& v, const V&) { v.clear(); }
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString& report, const char*, int,
                         const V&)
    {
        if constexpr (std::is_same_v<typename V::AtfRecordTravel, InlineBody>)
            detail::validateFields<V>(parser, validator, path, report);
        else
            V::validateBody(parser, validator, path, report);
    }

    static void composeJson(JsonComposer& c, PString& out, const char* name, const V& v)
    {
        c.nextMember();
        c.composeName(name);
        v.toJSONString(out);
        out.appendChar('}');
    }
    static void parseJson(JsonReader& reader, const char* name, V& v)
    {
        PString text;
        if (!reader.takeField(name, text))
            throwJsonParseField(name);
        v.parseFromJSONString(text);
    }
    static void readField(BodyOrJsonParser& reader, const char*, V& v) { v.parseFields(reader); }
    static void composeXml(const char* name, const V& v, PString& out) { v.toXmlString(name, out); }
    static bool readXml(PBlock& text, V& v)
    {
        PString inner;
        return xmlAssignString(text, inner) && v.fromXmlString(inner);
    }
    // The member validated as a record under its path; false when it is absent.
    static bool validateJson(JsonValidatingReader& reader, const char* name, const char*, int, const V&)
    {
        return reader.template validateMember<V>(name);
    }
};

// The entry points of a family over its message classes (the namespace test is the family's).
template <class... Msgs>
struct Family
{
    // A new cleared message of the id, or null.
    static std::unique_ptr<MessageProtocol> createMessage([[maybe_unused]] uint32_t msgId)
    {
        std::unique_ptr<MessageProtocol> message;
        [[maybe_unused]] const bool known =
            ((msgId == Msgs::msgId ? (message = std::make_unique<Msgs>(), true) : false) || ...);
        return message;
    }
    // The message's validateBody; false for an id of none of them (nothing read).
    static bool validateMessageBody(uint32_t msgId, CommMsgParser& parser, AtfValidator* validator, PString& report)
    {
        return validateThinMessage<Msgs...>(msgId, parser, validator, report);
    }
    // The message's validateJson; false for an id of none of them.
    static bool validateMessageJson([[maybe_unused]] uint32_t msgId, [[maybe_unused]] const char* text,
                                    [[maybe_unused]] AtfValidator* validator, [[maybe_unused]] PString& report)
    {
        return ((msgId == Msgs::msgId ? (Msgs::validateJson(text, validator, report), true) : false) || ...);
    }
};

namespace detail
{
// Composes a value, handing the compose flag to the kinds that take it.
template <class F, class V>
void composeValue(CommMsgBody& body, const V& v, bool composeFlag)
{
    if constexpr (requires { F::compose(body, v, composeFlag); })
        F::compose(body, v, composeFlag);
    else
        F::compose(body, v);
}
}
}

#endif
