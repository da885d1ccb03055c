#ifndef casino_atf_latfvector_h_included
#define casino_atf_latfvector_h_included

#include <algorithm>
#include <cstdint>
#include <vector>

#include "casino/atf/atfjsonfields.h"
#include "casino/atf/atfrecord.h"
#include "casino/atf/atfxmlfields.h"
#include "casino/atf/userdefstructs.h"
#include "protocols/thinatfuserdefstructs.h"

namespace Atf
{
// The vector of the full pattern: N is the width of its count on the wire (1 or 4 bytes). The
// maximum element count is an argument of each read (0: none), never a property of the vector.
template <class T, int N>
class LAtfVector : public std::vector<T>
{
    static_assert(N == 1 || N == 4, "a count of one or four bytes");

public:
    using CountType = std::conditional_t<N == 1, uint8_t, uint32_t>;
    using std::vector<T>::vector;

    // The count must equal the elements that follow it: a vector of width 1 with more than 255
    // elements is refused.
    void composeMsg(CommMsgBody& body, bool composeFlag = true) const;
    void parseMsg(CommMsgParser& parser, size_t maxSize = 0, const char* fieldName = "");
    // Appends "[" the element traces joined by "," "]"; strings between double quotes.
    const char* toTraceString(PString& out) const;
    bool equals(const LAtfVector& other) const;

    // Appends "<NAME>", one element per item under elementTag, "</NAME>".
    const char* toXmlString(const char* name, const char* elementTag, PString& out) const;
    // Replaces the contents with the elementTag elements of text (null or empty: "vi"); false on
    // another element or an element that cannot be read, keeping the elements before it.
    bool fromXmlString(const PString& text, const char* elementTag = "vi", size_t maxSize = 0,
                       const char* fieldName = "");
    // Appends the JSON array of the elements (bodies as "{}").
    const char* toJSONString(PString& out) const;
    // Replaces the contents with the members of an array reader; a reader of an object (or of an
    // empty text) is PAssert.
    void parseFromJSONString(JsonReader& arrayReader, size_t maxSize = 0, const char* fieldName = "");
    // The count from the body and each element through a field reader over the body and the array;
    // the array alone once the body is at its end.
    void parseN(CommMsgParser& parser, JsonReader& arrayReader, size_t maxSize = 0, const char* fieldName = "");
    // Validates the members of a JSON array text: records under path, one default element each.
    void validateJson(const char* text, AtfValidator* validator, const char* path, PString& report);
};

// Reads the member's array into vec with no limit; false when the member is absent.
template <class T, int N>
bool jsonParseVectorMember(JsonReader& reader, const char* name, LAtfVector<T, N>& vec)
{
    PString text;
    if (!reader.takeField(name, text))
        return false;
    JsonReader arrayReader(text.c_str());
    vec.parseFromJSONString(arrayReader, 0, "");
    return true;
}

namespace detail
{
// "NAME vector size is too big: parseN sz=COUNT, maxsize=MAX" as PParserError.
[[noreturn]] void throwParseNTooBig(const char* fieldName, uint64_t count, size_t maxSize);
// "NAME vector size is too big: WHERE maxsize=MAX" as PParserError.
[[noreturn]] void throwVectorTooBigIn(const char* fieldName, const char* where, size_t maxSize);

// The array assertion: the JSON value read as a vector is not an array.
inline void checkArrayReader(const JsonReader& reader)
{
    if (!reader.isArrayText())
        userDefStructsAssert(__LINE__);
}

template <class E>
void composeJsonElement(JsonComposer& c, PString& out, const E& e)
{
    if constexpr (requires { e.toJSONString(out); })
    {
        c.nextMember();
        e.toJSONString(out);
    }
    else if constexpr (std::is_same_v<E, CommMsgBody>)
    {
        c.nextMember();
        out.append("{}");
    }
    else
        composeJsonValue(c, nullptr, e);
}

template <class E>
void traceElement(PString& out, const E& e)
{
    if constexpr (std::is_same_v<E, PString>)
        out.appendChar('"').append(e).appendChar('"');
    else if constexpr (std::is_same_v<E, CommMsgBody>)
    {
        out.appendChar('{');
        xmlEncodeMsgBody(e, out);
        out.appendChar('}');
    }
    else
        FieldForms<E>::trace(out, e);
}

// Validates one element in place: records field by field under path, basic kinds read unreported.
template <class E, class P>
void validateVectorElement(P& parser, AtfValidator* validator, const char* path, PString& report)
{
    using F = FieldForms<E>;
    if constexpr (F::validateKind == ValidateKind::composite)
        F::validate(parser, validator, path, report, nullptr, 0, E{});
    else if constexpr (F::validateKind == ValidateKind::silent)
        F::validateSkip(parser);
    else
        F::validateValue(parser, "");
}
}

template <class T, int N>
void LAtfVector<T, N>::composeMsg(CommMsgBody& body, bool composeFlag) const
{
    PASSERT(this->size() <= std::numeric_limits<CountType>::max());
    detail::composeNumber(body, static_cast<CountType>(this->size()));
    for (const T& e : *this)
        detail::composeValue<FieldForms<T>>(body, e, composeFlag);
}

template <class T, int N>
void LAtfVector<T, N>::parseMsg(CommMsgParser& parser, size_t maxSize, const char* fieldName)
{
    vectorParseMessage<CountType>(static_cast<std::vector<T>&>(*this), parser, maxSize, fieldName);
}

template <class T, int N>
const char* LAtfVector<T, N>::toTraceString(PString& out) const
{
    out.appendChar('[');
    for (size_t i = 0; i < this->size(); ++i)
    {
        if (i)
            out.appendChar(',');
        detail::traceElement(out, (*this)[i]);
    }
    return out.appendChar(']').c_str();
}

template <class T, int N>
bool LAtfVector<T, N>::equals(const LAtfVector& other) const
{
    return this->size() == other.size() && std::equal(this->begin(), this->end(), other.begin(), [](const T& a, const T& b) {
               return FieldForms<T>::equals(a, b);
           });
}

template <class T, int N>
const char* LAtfVector<T, N>::toXmlString(const char* name, const char* elementTag, PString& out) const
{
    out.appendChar('<').append(name).appendChar('>');
    for (const T& e : *this)
        detail::composeXmlField(elementTag, e, out);
    return out.append("</").append(name).appendChar('>').c_str();
}

template <class T, int N>
bool LAtfVector<T, N>::fromXmlString(const PString& text, const char* elementTag, size_t maxSize, const char* fieldName)
{
    this->clear();
    const char* tag = elementTag && *elementTag ? elementTag : "vi";
    const char* cursor = text.c_str();
    return detail::readXmlElements(cursor, [&](const PString& name, PBlock& elementText) {
        T e{};
        if (!(name == tag) || !detail::readXmlField(elementText, e))
            return false;
        if (maxSize && this->size() >= maxSize)
            detail::throwVectorTooBigIn(fieldName, "fromXmlString", maxSize);
        this->push_back(std::move(e));
        return true;
    });
}

template <class T, int N>
const char* LAtfVector<T, N>::toJSONString(PString& out) const
{
    out.appendChar('[');
    JsonComposer composer(out, false);
    for (const T& e : *this)
        detail::composeJsonElement(composer, out, e);
    return out.appendChar(']').c_str();
}

template <class T, int N>
void LAtfVector<T, N>::parseFromJSONString(JsonReader& arrayReader, size_t maxSize, const char* fieldName)
{
    this->clear();
    detail::checkArrayReader(arrayReader);
    while (arrayReader.memberCount())
    {
        T e{};
        parseArrayMember(arrayReader, e);
        if (maxSize && this->size() >= maxSize)
            detail::throwVectorTooBigIn(fieldName, "parseFromJSONString", maxSize);
        this->push_back(std::move(e));
    }
}

template <class T, int N>
void LAtfVector<T, N>::parseN(CommMsgParser& parser, JsonReader& arrayReader, size_t maxSize, const char* fieldName)
{
    this->clear();
    if (parser.parseEnded())
    {
        parseFromJSONString(arrayReader, maxSize, fieldName);
        return;
    }
    CountType count;
    detail::parseNumber(parser, count);
    if (maxSize && count > maxSize)
        detail::throwParseNTooBig(fieldName, count, maxSize);
    this->reserve(std::min<size_t>(count, maxVectorReserve));
    for (CountType i = 0; i < count; ++i)
    {
        T e{};
        BodyOrJsonParser element(parser, arrayReader);
        element.parseArrayElement(e);
        this->push_back(std::move(e));
    }
}

template <class T, int N>
void LAtfVector<T, N>::validateJson(const char* text, AtfValidator* validator, const char* path, PString& report)
{
    this->clear();
    JsonValidatingReader reader(text, validator, path, report);
    detail::checkArrayReader(reader);
    while (reader.memberCount())
    {
        T e{};
        reader.validateArrayMember(e);
        this->push_back(std::move(e));
    }
}

template <class T, int N>
struct FieldForms<LAtfVector<T, N>>
{
    using V = LAtfVector<T, N>;
    static constexpr ValidateKind validateKind = ValidateKind::composite;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const V& v, bool composeFlag = true) { v.composeMsg(body, composeFlag); }
    static void parse(CommMsgParser& parser, V& v, const char*) { v.parseMsg(parser, 0, ""); }
    static void trace(PString& out, const V& v) { v.toTraceString(out); }
    static bool equals(const V& a, const V& b) { return a.equals(b); }
    static void clear(V& v, const V&) { v.clear(); }
    // The elements under path (a record's fields as path + "." + field, no index), then the count
    // reported under path.
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString& report, const char* file,
                         int line, const V&)
    {
        typename V::CountType count;
        detail::parseNumber(parser, count);
        for (typename V::CountType i = 0; i < count; ++i)
            detail::validateVectorElement<T>(parser, validator, path, report);
        detail::reportCount(count, validator, path, file, line);
    }

    static void composeJson(JsonComposer& c, PString& out, const char* name, const V& v)
    {
        c.nextMember();
        c.composeName(name);
        v.toJSONString(out);
        out.appendChar('}');
    }
    static void composeXml(const char* name, const V& v, PString& out) { v.toXmlString(name, "vi", out); }
    static bool readXml(PBlock& text, V& v)
    {
        PString inner;
        return xmlAssignString(text, inner) && v.fromXmlString(inner, "vi", 0, "");
    }
    static void parseJson(JsonReader& reader, const char* name, V& v)
    {
        if (!jsonParseVectorMember(reader, name, v))
            throwJsonParseField(name);
    }
    // Body mode: the binary form; cross-check mode: parseN against the member's array; JSON mode:
    // the member's array.
    static void readField(BodyOrJsonParser& reader, const char* name, V& v)
    {
        if (!reader.isFromBody())
            parseJson(reader.jsonReader(), name, v);
        else if (!reader.isCrossCheck())
            v.parseMsg(reader.bodyParser(), 0, "");
        else
        {
            PString text;
            reader.jsonReader().takeField(name, text);
            JsonReader arrayReader(text.c_str());
            v.parseN(reader.bodyParser(), arrayReader, 0, "");
        }
    }
    // The member's array validated under its path, then its element count reported there.
    static bool validateJson(JsonValidatingReader& reader, const char* name, const char* file, int line, const V&)
    {
        V v;
        return reader.validateMember(name, v, file, line);
    }
};
}

#endif
