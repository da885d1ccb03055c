#ifndef casino_atf_atfrecordwalkers_h_included
#define casino_atf_atfrecordwalkers_h_included

#include <cstring>

#include "casino/atf/atfrecord.h"
#include "protocols/thinatfwalkers.h"

// The walkers behind Atf::Record and Atf::Message; included only by the .cpp of a family.
namespace Atf::detail
{
// A text field whose value the trace leaves empty: it holds a password.
constexpr bool isSecretName(const char* name)
{
    constexpr const char* secrets[] = {"pwd", "passwd", "password"};
    for (const char* secret : secrets)
    {
        size_t i = 0;
        while (name[i] && secret[i] && (name[i] | 0x20) == secret[i])
            ++i;
        if (!name[i] && !secret[i])
            return true;
    }
    return false;
}

struct FullTracer
{
    template <class T, size_t I, class V>
    static void trace(PString& out, const V& v)
    {
        constexpr const auto& row = std::get<I>(atfFieldsOf<T>);
        if constexpr (!(std::is_same_v<V, PString> && isSecretName(row.name)))
            std::remove_cvref_t<decltype(row)>::Forms::trace(out, v);
    }
};

template <class T>
void composeRecordFields(const T& obj, CommMsgBody& body, bool composeFlag)
{
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        using F = typename std::remove_cvref_t<decltype(row)>::Forms;
        if (present(row, obj))
            composeValue<F>(body, obj.*row.member, composeFlag);
        return true;
    });
}
}

namespace Atf
{
template <class T, class Travel>
inline const T& Record<T, Travel>::defaults()
{
    static const T def{};
    return def;
}

template <class T, class Travel>
inline void Record<T, Travel>::clear()
{
    detail::clearFields(static_cast<T&>(*this));
}

template <class T, class Travel>
inline bool Record<T, Travel>::equals(const T& other) const
{
    return detail::equalFields(static_cast<const T&>(*this), other);
}

template <class T, class Travel>
inline const char* Record<T, Travel>::toTraceString(PString& out) const
{
    detail::traceFields<T, true, detail::FullTracer>(static_cast<const T&>(*this), out);
    return out.appendChar('}').c_str();
}

template <class T, class Travel>
inline void Record<T, Travel>::composeMsg(CommMsgBody& body, bool composeFlag) const
{
    const T& self = static_cast<const T&>(*this);
    if constexpr (std::is_same_v<Travel, InlineBody>)
        detail::composeRecordFields(self, body, composeFlag);
    else
    {
        size_t lengthPos;
        body.composeBYTE(0xFF).composeUINT32Placeholder(0, lengthPos);
        const size_t start = body._size();
        detail::composeRecordFields(self, body, composeFlag);
        body.patchUINT32(lengthPos, static_cast<uint32_t>(body._size() - start));
    }
}

template <class T, class Travel>
inline void Record<T, Travel>::parseMsg(CommMsgParser& parser)
{
    T& self = static_cast<T&>(*this);
    if constexpr (std::is_same_v<Travel, InlineBody>)
        detail::parseFields(self, parser);
    else
    {
        CommMsgBody nested;
        parser.parseMsgBody(nested);
        CommMsgParser inner(nested);
        detail::parseFields(self, inner);
    }
}

template <class T, class Travel>
inline void Record<T, Travel>::validateBody(CommMsgParser& parser, AtfValidator* validator, const char* path,
                                            PString& report)
{
    if constexpr (std::is_same_v<Travel, InlineBody>)
        detail::validateFields<T>(parser, validator, path, report);
    else
    {
        AtfNestedBodyParser sub(parser);
        AtfValidator::openNestedBody(sub, parser);
        parser.skipMsgBody();
        if (!detail::validateFields<T>(sub, validator, path, report))
            return;
        constexpr const auto& last = detail::lastRow<T>();
        AtfValidator::insufficientSpaceText(path, sub, parser._shift(), last.file, last.line);
        if (sub._shift() != sub.end)
            AtfValidator::appendUnparsedBytes(report, path, sub);
    }
}

template <class T>
inline const T& Message<T>::defaults()
{
    static const T def{};
    return def;
}

template <class T>
inline const char* Message<T>::toTraceString(PString& out) const
{
    emptyText(out);
    out.append("msgid=").append(T::msgName).appendChar('(').appendUint(T::msgId).appendChar(')');
    detail::traceFields<T, false, detail::FullTracer>(static_cast<const T&>(*this), out);
    return out.c_str();
}

template <class T>
inline void Message<T>::composeMsg(CommMsgBody& body, bool composeFlag) const
{
    detail::composeRecordFields(static_cast<const T&>(*this), body, composeFlag);
}

template <class T>
inline void Message<T>::parseMsg(CommMsgParser& parser)
{
    detail::parseFields(static_cast<T&>(*this), parser);
}

template <class T>
inline bool Message<T>::equals(const MessageProtocol& other) const
{
    if (other.getMsgId() != T::msgId || strcmp(other.getMsgIdString(), T::msgName) != 0)
        return false;
    return detail::equalFields(static_cast<const T&>(*this), static_cast<const T&>(other));
}

template <class T>
inline void Message<T>::clear()
{
    detail::clearFields(static_cast<T&>(*this));
}

template <class T>
inline void Message<T>::validateBody(CommMsgParser& parser, AtfValidator* validator, PString& report)
{
    ThinMessage<T>::validateBody(parser, validator, report);
}
}

#endif
