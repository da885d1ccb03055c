#include "casino/atf/msgbodywithjson.h"

#include <cstring>
#include <utility>

#include "casino/atf/atfjsonfields.h"
#include "casino/atf/i18npstring.h"
#include "casino/atf/atfxmlfields.h"
#include "casino/atf/jsoncomposer.h"
#include "casino/atf/userdefstructs.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// Lines shown in the assertion texts of the JSON composition.
constexpr int assertNullMember = 992;
constexpr int assertUnclosedObject = 1006;
}

void MsgBodyWithJSON::_wipeJSON()
{
    if (json.p)
        explicit_bzero(json.p, json.reserved);
    json.clear();
}

void MsgBodyWithJSON::appendJSONString(uint32_t sizeBefore, const char* member, uint32_t sizeAfter)
{
    if (!member)
        Atf::userDefStructsAssert(assertNullMember);
    if (sizeBefore != sz)
    {
        _wipeJSON();
        sz = 0;
        PLog("Warning: appendJSONString() ignores json string composition: '%s'", member);
        return;
    }
    if (json.isEmpty())
        json.appendChar('{').append(member).appendChar('}');
    else if (*member)
    {
        const size_t n = json.length();
        if (json.p[n - 1] != '}')
            Atf::userDefStructsAssert(assertUnclosedObject);
        json.p[n - 1] = ',';
        json.append(member).appendChar('}');
    }
    sz = sizeAfter;
}

template <class V>
MsgBodyWithJSON& MsgBodyWithJSON::_composeWithName(const char* name, const V& value)
{
    const uint32_t before = _binaryLength();
    PString member;
    Atf::JsonComposer composer(member, false);
    if constexpr (std::is_same_v<V, I18nPString>)
    {
        value.compose(*this);
        composer.composeI18nPString(name, value);
    }
    else if constexpr (std::is_same_v<V, MsgBodyWithJSON>)
    {
        composeMsgBody(value);
        composer.nextMember();
        composer.composeName(name);
        member.append(value.getJSONString());
    }
    else if constexpr (std::is_same_v<V, const char*>)
    {
        composeString(value);
        composer.composeString(name, value);
    }
    else
    {
        if constexpr (std::is_same_v<V, PBlock>)
            composePBlock(value);
        else if constexpr (std::is_same_v<V, CommSrvTime>)
            composeSrvTime(value);
        else if constexpr (std::is_same_v<V, CommSrvDate>)
            composeSrvDate(value);
        else
            Atf::detail::composeNumber(*this, value);
        Atf::detail::composeJsonValue(composer, name, value);
    }
    appendJSONString(before, member.c_str(), _binaryLength());
    return *this;
}

// clang-format off
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, char value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, int8_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, uint8_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, bool value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, int16_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, uint16_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, int32_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, uint32_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, int64_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, uint64_t value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, const char* value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, const PBlock& value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, const CommSrvTime& value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, const CommSrvDate& value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, const MsgBodyWithJSON& value) { return _composeWithName(name, value); }
MsgBodyWithJSON& MsgBodyWithJSON::composeWithName(const char* name, const I18nPString& value) { return _composeWithName(name, value); }
// clang-format on

namespace
{
// The extension's content beyond the JSON text: sz (4), reserved INT16 (2) and the text's zero byte.
constexpr uint32_t extensionOverhead = 7;
// Marker and length of the extension, the binary length and the trailer around the extension content.
constexpr uint32_t extensionFrame = 17;
constexpr size_t trailerLength = 8;
constexpr uint8_t trailerByte = 0xFE;
constexpr size_t smallestExtendedContent = 24;

bool endsObject(const char* text, size_t n)
{
    return n >= 2 && text[0] == '{' && text[n - 1] == '}';
}
}

MsgBodyWithJSON::MsgBodyWithJSON(const MsgBodyWithJSON& other) : CommMsgBody(), json(other.json), sz(other.sz)
{
    copyFrom(other);
}

MsgBodyWithJSON& MsgBodyWithJSON::operator=(const MsgBodyWithJSON& other)
{
    if (this != &other)
    {
        copyFrom(other);
        json = other.json;
        sz = other.sz;
    }
    return *this;
}

MsgBodyWithJSON::MsgBodyWithJSON(MsgBodyWithJSON&& other) noexcept
    : CommMsgBody(std::move(other)), json(std::move(other.json)), sz(other.sz)
{
    other.sz = 0;
}

MsgBodyWithJSON& MsgBodyWithJSON::operator=(MsgBodyWithJSON&& other) noexcept
{
    if (this != &other)
        moveFrom(other);
    return *this;
}

MsgBodyWithJSON::MsgBodyWithJSON(const CommMsgBody& body, const PString& text)
{
    set(body, text);
}

uint32_t MsgBodyWithJSON::set(const CommMsgBody& body, const PString& text)
{
    copyFrom(body);
    json = text;
    sz = json.isEmpty() ? 0 : _binaryLength();
    return sz;
}

void MsgBodyWithJSON::moveFrom(CommMsgBody& body, PString& text)
{
    CommMsgBody::moveFrom(body);
    json = std::move(text);
    sz = json.isEmpty() ? 0 : _binaryLength();
}

void MsgBodyWithJSON::moveFrom(MsgBodyWithJSON& other)
{
    CommMsgBody::moveFrom(other);
    json = std::move(other.json);
    sz = other.sz;
}

void MsgBodyWithJSON::moveTo(CommMsgBody& body, PString& text)
{
    body.moveFrom(*this);
    if (json.isEmpty())
        text.assign("{}");
    else
        text = std::move(json);
    sz = 0;
}

void MsgBodyWithJSON::clear()
{
    CommMsgBody::clear();
    _wipeJSON();
    sz = 0;
}

bool MsgBodyWithJSON::hasValidJSON() const
{
    if (sz != _binaryLength())
        return false;
    return (sz == 0 && json.isEmpty()) || endsObject(json.c_str(), json.length());
}

const char* MsgBodyWithJSON::getJSONString() const
{
    return hasValidJSON() && !json.isEmpty() ? json.c_str() : "{}";
}

bool MsgBodyWithJSON::equals(const MsgBodyWithJSON& other) const
{
    return Atf::FieldForms<CommMsgBody>::equals(*this, other) && strcmp(json.c_str(), other.json.c_str()) == 0 &&
           sz == other.sz;
}

void MsgBodyWithJSON::appendJSONObject(uint32_t sizeBefore, const PString& object, uint32_t sizeAfter)
{
    if (sizeBefore == 0)
    {
        json.append(object);
        sz = sizeAfter;
        return;
    }
    const PString members(object.c_str() + 1, object.c_str() + object.length() - 1);
    appendJSONString(sizeBefore, members.c_str(), sizeAfter);
}

MsgBodyWithJSON& MsgBodyWithJSON::append(const MsgBodyWithJSON& other)
{
    const uint32_t before = _binaryLength();
    appendContent(other);
    const uint32_t after = _binaryLength();
    const char* text = other.getJSONString();
    const size_t n = strlen(text);
    if (endsObject(text, n))
    {
        const PString inside(text + 1, text + n - 1);
        appendJSONString(before, inside.c_str(), after);
    }
    else
        appendJSONString(before, text, after);
    return *this;
}

void MsgBodyWithJSON::composeMsg(CommMsgBody& body, bool composeFlag) const
{
    const bool sendJSON = !composeFlag && sz == _binaryLength() && endsObject(json.c_str(), json.length());
    uint32_t b, s;
    const char* text;
    if (!sendJSON && !findJSONExtension(*this, b, s, text))
    {
        body.composeMsgBody(*this);
        return;
    }
    // A binary content that reads as an extension gets an empty one behind it, to be cut off again.
    const char* carried = sendJSON ? json.c_str() : "";
    const uint32_t carriedSz = sendJSON ? sz : 0;
    size_t lengthPos;
    body.composeBYTE(0xFF).composeUINT32Placeholder(0, lengthPos);
    const size_t start = body._size();
    body.appendContent(*this)
        .composeBYTE(0xFF)
        .composeUINT32(static_cast<uint32_t>(strlen(carried)) + extensionOverhead)
        .composeUINT32(carriedSz)
        .composeINT16(0)
        .composeString(carried)
        .composeUINT32(_binaryLength());
    memset(body._append(trailerLength), trailerByte, trailerLength);
    body.patchUINT32(lengthPos, static_cast<uint32_t>(body._size() - start));
}

bool MsgBodyWithJSON::findJSONExtension(const CommMsgBody& body, uint32_t& binaryLength, uint32_t& jsonSz,
                                        const char*& jsonText)
{
    const uint64_t length = body._size();
    const uint8_t* p = body._readPtr();
    if (length < smallestExtendedContent)
        return false;
    for (size_t i = length - trailerLength; i < length; ++i)
        if (p[i] != trailerByte)
            return false;
    const uint64_t b = read_u32_be(p + length - 12);
    if (b > length - smallestExtendedContent || p[b] != 0xFF)
        return false;
    const uint64_t e = read_u32_be(p + b + 1);
    if (b + e + extensionFrame != length || e < extensionOverhead)
        return false;
    const uint32_t s = read_u32_be(p + b + 5);
    if ((s != 0 && s != b) || read_u16_be(p + b + 9) != 0)
        return false;
    const char* text = reinterpret_cast<const char*>(p + b + 11);
    const size_t textRoom = e - 6;
    const void* zero = memchr(text, 0, textRoom);
    if (zero != text + textRoom - 1)
        return false;
    const size_t n = textRoom - 1;
    if (!((s == 0 && n == 0) || (s == b && endsObject(text, n))))
        return false;
    binaryLength = static_cast<uint32_t>(b);
    jsonSz = s;
    jsonText = text;
    return true;
}

void MsgBodyWithJSON::parseMsg(CommMsgParser& parser)
{
    parseMsg(parser, 0, nullptr);
}

void MsgBodyWithJSON::parseMsg(CommMsgParser& parser, size_t maxSize, const char* fieldName)
{
    CommMsgBody content;
    parser.parseMsgBody(content);
    _storeReceived(content, maxSize, fieldName ? fieldName : "");
}

void MsgBodyWithJSON::_storeReceived(CommMsgBody& content, size_t maxSize, const char* fieldName)
{
    uint32_t b, s;
    const char* text;
    if (findJSONExtension(content, b, s, text))
    {
        const size_t j = strlen(text);
        if (maxSize && (j > maxSize || b > maxSize))
            throw PParserError(PString(fieldName)
                                   .append(" MsgBodyWithJSON is too big: (")
                                   .appendUint(b)
                                   .appendChar(',')
                                   .appendUint64(j)
                                   .append("), maxsize=")
                                   .appendUint64(maxSize)
                                   .c_str());
        CommMsgBody::clear();
        _composeFixedBlock(content._readPtr(), b);
        _wipeJSON();
        json.assign(text);
        sz = s;
        return;
    }
    CommMsgBody::moveFrom(content);
    _wipeJSON();
    sz = 0;
    if (maxSize && _size() > maxSize)
        throw PParserError(PString(fieldName)
                               .append(" MsgBodyWithJSON is too big: msz=")
                               .appendUint64(_size())
                               .append(", maxsize=")
                               .appendUint64(maxSize)
                               .c_str());
}

const char* MsgBodyWithJSON::toJSONString(PString& out) const
{
    return out.append(getJSONString()).c_str();
}

const char* MsgBodyWithJSON::toTraceString(PString& out) const
{
    if (sz == _binaryLength())
        return out.append(json.isEmpty() ? "{}" : json.c_str()).c_str();
    out.appendChar('{');
    Atf::xmlEncodeContent(_readPtr(), _size(), Atf::xmlChooseEncoding(_readPtr(), _size()), out);
    return out.appendChar('}').c_str();
}

const char* MsgBodyWithJSON::toXmlString(const char* name, PString& out) const
{
    out.appendChar('<').append(name).appendChar('>');
    Atf::xmlComposeMsgBody("msg", *this, out);
    Atf::xmlComposeString("json", json, out);
    Atf::xmlComposeUINT32("sz", sz, out);
    return Atf::xmlCloseTag(name, out);
}

bool MsgBodyWithJSON::fromXmlString(const PString& text)
{
    const char* cursor = text.c_str();
    return Atf::detail::readXmlElements(cursor, [&](const PString& name, PBlock& element) {
        if (name == "msg")
        {
            // The decoded text ends with its zero byte: an empty element holds nothing else.
            return element.size() > 1 && Atf::xmlTextToMsgBody(element, *this);
        }
        if (name == "json")
            return Atf::xmlAssignString(element, json);
        if (name == "sz")
            return Atf::detail::readXmlValue(element, sz);
        return false;
    });
}

void MsgBodyWithJSON::parseFromJSONString(const PString& text)
{
    CommMsgBody::clear();
    _wipeJSON();
    sz = 0;
    if (text.c_str()[0] == '"')
        Atf::jsonUnescape(text.c_str(), json);
    else
        json.assign(text);
}

namespace Atf
{
bool FieldForms<MsgBodyWithJSON>::readXml(PBlock& text, MsgBodyWithJSON& v)
{
    PString inner;
    return xmlAssignString(text, inner) && v.fromXmlString(inner);
}

void FieldForms<MsgBodyWithJSON>::composeJson(JsonComposer& c, PString& out, const char* name,
                                              const MsgBodyWithJSON& v)
{
    detail::composeJsonNested(c, out, name, [&] { out.append(v.getJSONString()); });
}

void FieldForms<MsgBodyWithJSON>::parseJson(JsonReader& reader, const char* name, MsgBodyWithJSON& v)
{
    PString text;
    if (!reader.takeField(name, text))
        throwJsonParseField(name);
    v.parseFromJSONString(text);
}

void FieldForms<MsgBodyWithJSON>::readField(BodyOrJsonParser& reader, const char* name, MsgBodyWithJSON& v)
{
    reader.parseMsgBodyWithJSON(name, v);
}

void FieldForms<MsgBodyWithJSON>::validateJsonSilent(JsonValidatingReader& reader, const char* name)
{
    PString text;
    if (!reader.takeField(name, text))
        throwJsonValidateField(name);
    PString object;
    jsonUnescape(text.c_str(), object);
    checkJsonObjectText(object.c_str());
}
}
