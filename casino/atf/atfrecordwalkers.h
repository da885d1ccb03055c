#ifndef casino_atf_atfrecordwalkers_h_included
#define casino_atf_atfrecordwalkers_h_included

#include <cstring>

#include "casino/atf/atfjsonfields.h"
#include "casino/atf/atfrecord.h"
#include "casino/atf/atfxmlfields.h"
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
        if constexpr (std::is_same_v<V, PString> && isSecretName(row.name))
            return;
        else if constexpr (std::is_same_v<V, CommMsgBody>)
        {
            out.appendChar('{');
            xmlEncodeMsgBody(v, out);
            out.appendChar('}');
        }
        else if constexpr (std::is_same_v<V, PBlock>)
        {
            out.appendChar('{');
            xmlEncodePBlock(v, out);
            out.appendChar('}');
        }
        else
            std::remove_cvref_t<decltype(row)>::Forms::trace(out, v);
    }
};

template <class T>
void composeXmlFields(const T& obj, PString& out)
{
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        if (present(row, obj))
            composeXmlField(row.name, obj.*row.member, out);
        return true;
    });
}

// Reads the child elements at cursor into the fields they name; false on an element that names no
// field or whose text cannot be converted.
template <class T>
bool readXmlFields(T& obj, const char*& cursor)
{
    return readXmlElements(cursor, [&](const PString& name, PBlock& text) {
        bool found = false;
        bool converted = false;
        walkRows<T>([&](auto i) {
            constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
            if (name == row.name)
            {
                found = true;
                converted = readXmlField(text, obj.*row.member);
            }
            return !found;
        });
        return found && converted;
    });
}

// The members of the present fields, on a composer in object form over out.
template <class T>
void composeJsonFields(const T& obj, PString& out)
{
    JsonComposer composer(out, true);
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        if (present(row, obj))
            composeJsonField(composer, out, row.name, obj.*row.member);
        return true;
    });
}

// Stops at an end mark once the reader holds no member.
template <class T>
void parseJsonFields(T& obj, JsonReader& reader)
{
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        if constexpr (row.endMarkBefore)
            if (reader.memberCount() == 0)
                return false;
        if (present(row, obj))
            parseJsonField(reader, row.name, obj.*row.member);
        return true;
    });
}

// Stops at an end mark once the field reader is at its end.
template <class T>
void readFields(T& obj, BodyOrJsonParser& reader)
{
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        if constexpr (row.endMarkBefore)
            if (reader.parseEnded())
                return false;
        if (present(row, obj))
            readField(reader, row.name, obj.*row.member);
        return true;
    });
}

// The validating read of the members under the reader's path; as validateFields over a body.
template <class T>
void validateJsonFields(JsonValidatingReader& reader)
{
    [[maybe_unused]] int64_t seen[fieldCount<T> ? fieldCount<T> : 1] = {};
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        using Row = std::remove_cvref_t<decltype(row)>;
        using M = typename Row::Member;
        using F = typename Row::Forms;
        if constexpr (row.endMarkBefore)
            if (reader.memberCount() == 0)
                return false;
        if constexpr (Row::conditional)
            if (!row.cond.test(seen[conditionIndex<T, i>()]))
                return true;
        if constexpr (F::validateKind == ValidateKind::composite)
        {
            if (!F::validateJson(reader, row.name, row.file, row.line, T::defaults().*row.member))
                throwJsonValidateField(row.name);
        }
        else if constexpr (jsonSilent<M>)
            validateJsonSilent<M>(reader, row.name);
        else
            seen[i] = checkValue<T, i>(reader.path(), validateJsonValue<M>(reader, row.name), reader.getValidator());
        return true;
    });
}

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

template <class T, class Travel>
inline const char* Record<T, Travel>::toXmlString(const char* name, PString& out) const
{
    out.appendChar('<').append(name).appendChar('>');
    detail::composeXmlFields(static_cast<const T&>(*this), out);
    return xmlCloseTag(name, out);
}

template <class T, class Travel>
inline bool Record<T, Travel>::fromXmlString(const PString& text)
{
    const char* cursor = text.c_str();
    return detail::readXmlFields(static_cast<T&>(*this), cursor);
}

template <class T, class Travel>
inline const char* Record<T, Travel>::toJSONString(PString& out) const
{
    detail::composeJsonFields(static_cast<const T&>(*this), out);
    return out.c_str();
}

template <class T, class Travel>
inline void Record<T, Travel>::parseFromJSONString(const PString& text)
{
    JsonReader reader(text.c_str());
    detail::parseJsonFields(static_cast<T&>(*this), reader);
}

template <class T, class Travel>
inline void Record<T, Travel>::parseFields(BodyOrJsonParser& reader)
{
    T& self = static_cast<T&>(*this);
    if constexpr (std::is_same_v<Travel, InlineBody>)
        detail::readFields(self, reader);
    else
    {
        BodyOrJsonParser level = BodyOrJsonParser::openNested(reader);
        detail::readFields(self, level);
    }
}

template <class T, class Travel>
inline void Record<T, Travel>::validateJson(const char* text, AtfValidator* validator, const char* path,
                                            PString& report)
{
    JsonValidatingReader reader(text, validator, path, report);
    detail::validateJsonFields<T>(reader);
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
inline const char* Message<T>::_toXmlString(PString& out, uint64_t ticks, uint32_t mtime) const
{
    emptyText(out);
    out.append("<message><msgid name='").append(T::msgName).append("'>").appendUint(T::msgId).append("</msgid>");
    if (ticks)
        out.append("<ticks>").appendUint64(ticks).append("</ticks>");
    if (mtime)
        out.append("<mtime>").appendUint(mtime).append("</mtime>");
    out.append("<struct>");
    detail::composeXmlFields(static_cast<const T&>(*this), out);
    return out.append("</struct></message>").c_str();
}

template <class T>
inline bool Message<T>::fromXmlString(const PString& xml)
{
    PString inner;
    if (xmlFindString("/message/struct", xml.c_str(), inner))
    {
        const char* cursor = inner.c_str();
        if (!detail::readXmlFields(static_cast<T&>(*this), cursor))
            return false;
        skipSpaces(cursor);
        return *cursor == 0;
    }
    CommMsgBody body;
    if (!xmlFindMsgBody("/message/body", xml.c_str(), body))
        return false;
    this->parseMsgFromBody(body);
    return true;
}

template <class T>
inline const char* Message<T>::toJSONString(PString& out) const
{
    emptyText(out);
    detail::composeJsonFields(static_cast<const T&>(*this), out);
    return out.c_str();
}

template <class T>
inline void Message<T>::parseFromJSONString(const PString& json)
{
    JsonReader reader(json.c_str());
    detail::parseJsonFields(static_cast<T&>(*this), reader);
}

template <class T>
inline void Message<T>::validateJson(const char* text, AtfValidator* validator, PString& report)
{
    if (validator)
    {
        if (!validator->wantsMessage(T::msgName))
            return;
        if (!validator->wantsFields(T::msgName))
            validator = nullptr;
    }
    JsonValidatingReader reader(text, validator, T::msgName, report);
    detail::validateJsonFields<T>(reader);
}

template <class T>
inline void Message<T>::validateBody(CommMsgParser& parser, AtfValidator* validator, PString& report)
{
    ThinMessage<T>::validateBody(parser, validator, report);
}
}

#endif
