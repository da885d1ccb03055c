#include "casino/atf/bodyorjsonparser.h"

#include <cstring>

#include "casino/atf/msgbodywithjson.h"
#include "casino/atf/sharedmsgbody.h"
#include "casino/atf/userdefstructs.h"
#include "casino/atf/xmlwriter.h"
#include "plib/perror.h"

namespace Atf
{
namespace
{
[[noreturn]] void throwNamedField(const char* what, const char* name)
{
    throw PError(PString("json failed to ").append(what).append(" field '").append(name).append("'!").c_str());
}
}

void throwJsonParseField(const char* name)
{
    throwNamedField("parse", name);
}

void throwJsonValidateField(const char* name)
{
    throwNamedField("validate", name);
}

void appendArrayMemberValue(PString& out, bool v)
{
    out.appendUint(v ? 1 : 0);
}

void appendArrayMemberValue(PString& out, char v)
{
    out.appendChar(v);
}

void appendArrayMemberValue(PString& out, int64_t v)
{
    out.appendInt64(v);
}

void appendArrayMemberValue(PString& out, uint64_t v)
{
    out.appendUint64(v);
}

void appendArrayMemberValue(PString& out, const PString& v)
{
    out.appendChar('"').append(v).appendChar('"');
}

void appendArrayMemberValue(PString& out, const PBlock& v)
{
    out.appendChar('{');
    xmlEncodePBlock(v, out);
    out.appendChar('}');
}

void appendArrayMemberValue(PString& out, const CommSrvTime& v)
{
    srvTimeToString(out, v);
}

void appendArrayMemberValue(PString& out, const CommSrvDate& v)
{
    srvDateToString(out, v);
}

void throwNamedArrayMember(const PString& name, const char* value)
{
    throw PError(PString("array member must not be a name:value pair -- '")
                     .append(name)
                     .append("' : '")
                     .append(value)
                     .appendChar('\'')
                     .c_str());
}

void throwNoArrayMember()
{
    throw PError("json failed to parse array memeber field!");
}

bool parseArrayMember(JsonReader& reader, CommMsgBody& value)
{
    PString name, text;
    if (!reader.nextPair(name, text))
        return false;
    if (!name.isEmpty())
        throwNamedArrayMember(name, "{}");
    value.clear();
    return true;
}

JsonValidatingReader::JsonValidatingReader(const char* text, AtfValidator* validator_, const char* name_,
                                           PString& report_)
    : JsonReader(text), name(name_), validator(validator_), report(&report_)
{
}

JsonValidatingReader::~JsonValidatingReader()
{
    if (!memberCount())
        return;
    if (report->length() >= AtfValidator::maxReportLength)
    {
        if (report->isEmpty() || report->c_str()[report->length() - 1] != '.')
            report->append("...");
        return;
    }
    report->append(name).append(" (");
    remainingText(*report);
    report->append(") ");
}

BodyOrJsonParser::BodyOrJsonParser(CommMsgParser& parser_, JsonReader& json_) : parser(&parser_), json(&json_)
{
    _setModes();
}

BodyOrJsonParser::BodyOrJsonParser(const MsgBodyWithJSON& value)
{
    ownParser = std::make_unique<CommMsgParser>(value);
    parser = ownParser.get();
    const char* text = value.getJSONString();
    ownJson = std::make_unique<JsonReader>(strcmp(text, "{}") == 0 ? "" : text);
    json = ownJson.get();
    _setModes();
}

BodyOrJsonParser::~BodyOrJsonParser() = default;

void BodyOrJsonParser::_setModes()
{
    crossCheck = json->memberCount() > 0;
    fromBody = !crossCheck || !parser->parseEnded();
}

BodyOrJsonParser BodyOrJsonParser::openNested(BodyOrJsonParser& parent)
{
    BodyOrJsonParser level;
    level.json = parent.json;
    level.ownBody = std::make_unique<CommMsgBody>();
    if (parent.fromBody)
        parent.parser->parseMsgBody(*level.ownBody);
    level.ownParser = std::make_unique<CommMsgParser>(*level.ownBody);
    level.parser = level.ownParser.get();
    level._setModes();
    return level;
}

bool BodyOrJsonParser::parseEnded() const
{
    return fromBody ? parser->parseEnded() : json->memberCount() == 0;
}

bool BodyOrJsonParser::nextArrayRecord(PString& text)
{
    PString name;
    if (!json->nextPair(name, text))
        return false;
    if (!name.isEmpty())
        throwNamedArrayMember(name, text.c_str());
    return true;
}

// clang-format off
BodyOrJsonParser& BodyOrJsonParser::parseChar(const char* name, char& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseINT8(const char* name, int8_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseBYTE(const char* name, uint8_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseBOOL(const char* name, bool& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseINT16(const char* name, int16_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseUINT16(const char* name, uint16_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseINT32(const char* name, int32_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseUINT32(const char* name, uint32_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseINT64(const char* name, int64_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseUINT64(const char* name, uint64_t& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseStringN(const char* name, PString& v, size_t maxLength, const char* altName) { return parseValue(name, v, altName, maxLength); }
BodyOrJsonParser& BodyOrJsonParser::parseStringP(const char* name, PString& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parsePBlockN(const char* name, PBlock& v, size_t maxSize, const char* altName) { return parseValue(name, v, altName, maxSize); }
BodyOrJsonParser& BodyOrJsonParser::parsePBlock(const char* name, PBlock& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseSrvTime(const char* name, CommSrvTime& v, const char* altName) { return parseValue(name, v, altName); }
BodyOrJsonParser& BodyOrJsonParser::parseSrvDate(const char* name, CommSrvDate& v, const char* altName) { return parseValue(name, v, altName); }
// clang-format on

BodyOrJsonParser& BodyOrJsonParser::parseMsgBody(const char* name, CommMsgBody& v, size_t maxSize)
{
    if (fromBody)
        parser->parseMsgBodyN(v, maxSize, name);
    return *this;
}

BodyOrJsonParser& BodyOrJsonParser::parseMsgBody(const char* name, SharedMsgBody& v, size_t maxSize)
{
    if (fromBody)
        v.parseMsg(*parser, maxSize, name);
    return *this;
}

BodyOrJsonParser& BodyOrJsonParser::parseMsgBodyWithJSON(const char* name, MsgBodyWithJSON& v, size_t maxSize,
                                                         const char* altName)
{
    v.clear();
    if (fromBody)
        parser->parseMsgBodyN(v, maxSize, name);
    if (crossCheck && _takeJson(name, altName, v.json))
    {
        v.sz = static_cast<uint32_t>(v._size());
        if (maxSize)
            AtfValidator::checkMax(name, "length of json", static_cast<int64_t>(v.json.length()),
                                   static_cast<int64_t>(maxSize), nullptr, __FILE__, __LINE__);
    }
    return *this;
}

void BodyOrJsonParser::parseArrayElement(CommMsgBody& v)
{
    if (fromBody)
        parser->parseMsgBody(v);
}

void BodyOrJsonParser::parseArrayElement(MsgBodyWithJSON& v)
{
    v.clear();
    if (fromBody)
        parser->parseMsgBody(v);
    if (crossCheck && parseArrayMember(*json, v.json))
        v.sz = static_cast<uint32_t>(v._size());
}

namespace detail
{
void bodyRead(CommMsgParser& parser, PString& v, const char* name, size_t maxLength)
{
    parser.parseStringPN(v, maxLength, name);
}

void bodyRead(CommMsgParser& parser, PBlock& v, const char* name, size_t maxSize)
{
    parser.parsePBlock(v, maxSize, name);
}

void bodyRead(CommMsgParser& parser, CommSrvTime& v, const char*, size_t)
{
    parser.parseSrvTime(v);
}

void bodyRead(CommMsgParser& parser, CommSrvDate& v, const char*, size_t)
{
    parser.parseSrvDate(v);
}

bool sameValue(const PString& a, const PString& b)
{
    return strcmp(a.c_str(), b.c_str()) == 0;
}

bool sameValue(const PBlock& a, const PBlock& b)
{
    return FieldForms<PBlock>::equals(a, b);
}

bool sameValue(const CommSrvTime& a, const CommSrvTime& b)
{
    return a == b;
}

bool sameValue(const CommSrvDate& a, const CommSrvDate& b)
{
    return FieldForms<CommSrvDate>::equals(a, b);
}

void crossCheckFailed(int line)
{
    userDefStructsAssert(line);
}

void checkJsonLength(const char* name, const PString& v, size_t maxLength)
{
    if (maxLength && v.length() > maxLength)
        throw PParserError(PString(name)
                               .append(" length is too big: parseN len=")
                               .appendUint64(v.length())
                               .append(", maxsize=")
                               .appendUint64(maxLength)
                               .c_str());
}

void checkJsonLength(const char* name, const PBlock& v, size_t maxSize)
{
    if (maxSize && v.size() > maxSize)
        throw PParserError(PString(name)
                               .append(" size is too big: parseN sz=")
                               .appendUint64(v.size())
                               .append(", maxsize=")
                               .appendUint64(maxSize)
                               .c_str());
}
}
}
