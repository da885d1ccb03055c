#ifndef protocols_thinatfstruct_h_included
#define protocols_thinatfstruct_h_included

#include <cstdint>

#include "protocols/atffield.h"

// The thin generated pattern: plain classes with a binary form, a trace text and a validating read,
// each given by a base from the class's field list (protocols/thinatfwalkers.h holds the walkers;
// one .cpp per family includes them and instantiates the bases).
namespace Atf
{
// How a structure travels: its fields in place, or as one nested body; a nested body declared with
// the default marker travels empty while the structure equals a default-constructed one.
struct InlineBody
{
};
struct NestedBody
{
};
struct NestedBodyWithDefault
{
};

template <class Travel>
struct TravelState
{
};
template <>
struct TravelState<NestedBodyWithDefault>
{
    // Set after construction and clear; refreshed by composeMsg and toTraceString, set again by
    // parsing an empty nested body. equals ignores it.
    mutable bool atfIsDefault = true;
};

template <class T, class Travel = InlineBody>
struct ThinStruct : TravelState<Travel>
{
    using AtfTravel = Travel;

    void clear();
    bool equals(const T& other) const;
    // Appends "{name=value,...}" and returns out's text.
    const char* toTraceString(PString& out) const;
    void composeMsg(CommMsgBody& body) const;
    void parseMsg(CommMsgParser& parser);
    static void validateBody(CommMsgParser& parser, AtfValidator* validator, const char* path, PString& report);

    // A default-constructed T.
    static const T& defaults();
};

// A message: T also has static constexpr msgId and msgName, neither of which goes into the body.
template <class T>
struct ThinMessage
{
    void clear();
    bool equals(const T& other) const;
    // Empties out (keeping its buffer), writes "msgid=NAME(ID)" and ",name=value" per field present.
    const char* toTraceString(PString& out) const;
    void composeMsg(CommMsgBody& body) const;
    void parseMsg(CommMsgParser& parser);
    static void validateBody(CommMsgParser& parser, AtfValidator* validator, PString& report);

    static const T& defaults();
};

template <class V>
concept ThinStructType = requires { typename V::AtfTravel; };

namespace detail
{
// Whether a read has come to the end of its body (or nested body): where an end mark stops it.
inline bool atEnd(const CommMsgParser& parser)
{
    return parser.parseEnded();
}
inline bool atEnd(const AtfNestedBodyParser& parser)
{
    return parser._shift() == parser.end;
}

template <class T, class P>
bool validateFields(P& parser, AtfValidator* validator, const char* name, PString& report);
}

template <ThinStructType V>
struct FieldForms<V>
{
    static constexpr ValidateKind validateKind = ValidateKind::composite;

    static void compose(CommMsgBody& body, const V& v) { v.composeMsg(body); }
    static void parse(CommMsgParser& parser, V& v, const char*) { v.parseMsg(parser); }
    static void trace(PString& out, const V& v) { v.toTraceString(out); }
    static bool equals(const V& a, const V& b) { return a.equals(b); }
    static void clear(V& v, const V&) { v.clear(); }
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString& report, const char*, int,
                         const V&)
    {
        // An inline structure with a wire form of its own validates itself.
        if constexpr (requires { V::validateInline(parser, validator, path, report); })
            V::validateInline(parser, validator, path, report);
        else if constexpr (std::is_same_v<typename V::AtfTravel, InlineBody>)
            detail::validateFields<V>(parser, validator, path, report);
        else
            V::validateBody(parser, validator, path, report);
    }
};

// The validation entry of a thin protocol over its messages: false for an id of none of them
// (nothing read), else the message's validateBody runs and the result is true.
template <class... Msgs>
bool validateThinMessage([[maybe_unused]] uint32_t msgId, [[maybe_unused]] CommMsgParser& parser,
                         [[maybe_unused]] AtfValidator* validator, [[maybe_unused]] PString& report)
{
    return ((msgId == Msgs::msgId ? (Msgs::validateBody(parser, validator, report), true) : false) || ...);
}
}

#endif
