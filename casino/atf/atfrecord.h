#ifndef casino_atf_atfrecord_h_included
#define casino_atf_atfrecord_h_included

#include <cstdint>
#include <memory>

#include "casino/atf/messageprotocol.h"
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

    // A validator that declines the message ends the read at once; one that wants no fields still
    // has their limits checked. Bytes left unread go to report.
    static void validateBody(CommMsgParser& parser, AtfValidator* validator, PString& report);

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
};

// The entry points of a family over its message classes (the namespace test is the family's).
template <class... Msgs>
struct Family
{
    // A new cleared message of the id, or null.
    static std::unique_ptr<MessageProtocol> createMessage([[maybe_unused]] uint32_t msgId)
    {
        std::unique_ptr<MessageProtocol> message;
        ((msgId == Msgs::msgId ? (message = std::make_unique<Msgs>(), true) : false) || ...);
        return message;
    }
    // The message's validateBody; false for an id of none of them (nothing read).
    static bool validateMessageBody(uint32_t msgId, CommMsgParser& parser, AtfValidator* validator, PString& report)
    {
        return validateThinMessage<Msgs...>(msgId, parser, validator, report);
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
