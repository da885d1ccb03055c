#ifndef casino_atf_bodyorjsonparser_h_included
#define casino_atf_bodyorjsonparser_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "casino/atf/jsonreader.h"
#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"
#include "protocols/atffield.h"
#include "protocols/atfvalidator.h"
#include "rovazuz2a/commmsgbody.h"

class I18nPString;
class MsgBodyWithJSON;

// The JSON field reads of generated code, and the field reader that takes a structure from a binary
// body, a JSON object, or the body checked against the object.
namespace Atf
{
class SharedMsgBody;

// The reader's take and next operation of each basic type, by the value's type.
#define ATF_JSON_BASIC_TYPES(X)                                                                                \
    X(bool, Bool, BOOL)                                                                                        \
    X(char, Char, Char)                                                                                        \
    X(int8_t, INT8, INT8)                                                                                      \
    X(uint8_t, BYTE, BYTE)                                                                                     \
    X(int16_t, INT16, INT16)                                                                                   \
    X(uint16_t, UINT16, UINT16)                                                                                \
    X(int32_t, INT32, INT32)                                                                                   \
    X(uint32_t, UINT32, UINT32)                                                                                \
    X(int64_t, INT64, INT64)                                                                                   \
    X(uint64_t, UINT64, UINT64)                                                                                \
    X(PString, String, String)                                                                                 \
    X(PBlock, PBlock, PBlock)                                                                                  \
    X(CommSrvTime, SrvTime, SrvTime)                                                                           \
    X(CommSrvDate, SrvDate, SrvDate)

#define ATF_JSON_ACCESS(type, op, field)                                                                       \
    inline bool jsonTake(JsonReader& reader, const char* name, type& value) { return reader.take##op(name, value); } \
    inline bool jsonNext(JsonReader& reader, PString& name, type& value) { return reader.next##op(name, value); }
ATF_JSON_BASIC_TYPES(ATF_JSON_ACCESS)
#undef ATF_JSON_ACCESS

// "json failed to parse field 'NAME'!" / "json failed to validate field 'NAME'!" as PError.
[[noreturn]] void throwJsonParseField(const char* name);
[[noreturn]] void throwJsonValidateField(const char* name);

// Takes the member of that name; throws the parse-field PError when it is absent.
template <class V>
void jsonParseField(JsonReader& reader, const char* name, V& value)
{
    if (!jsonTake(reader, name, value))
        throwJsonParseField(name);
}
// The same with the validate-field PError, for the validating reads.
template <class V>
void jsonValidateField(JsonReader& reader, const char* name, V& value)
{
    if (!jsonTake(reader, name, value))
        throwJsonValidateField(name);
}

#define ATF_JSON_FIELD(type, op, field)                                                                        \
    inline void jsonParseField##field(JsonReader& reader, const char* name, type& value)                     \
    {                                                                                                          \
        jsonParseField(reader, name, value);                                                                   \
    }                                                                                                          \
    inline void jsonValidateField##field(JsonReader& reader, const char* name, type& value)                  \
    {                                                                                                          \
        jsonValidateField(reader, name, value);                                                                \
    }
ATF_JSON_BASIC_TYPES(ATF_JSON_FIELD)
#undef ATF_JSON_FIELD

// The value as an array-member error shows it: characters as they are, numbers in decimal, texts
// in double quotes, blocks as "{ENCODED}", dates as their trace.
void appendArrayMemberValue(PString& out, bool v);
void appendArrayMemberValue(PString& out, char v);
void appendArrayMemberValue(PString& out, int64_t v);
void appendArrayMemberValue(PString& out, uint64_t v);
void appendArrayMemberValue(PString& out, const PString& v);
void appendArrayMemberValue(PString& out, const PBlock& v);
void appendArrayMemberValue(PString& out, const CommSrvTime& v);
void appendArrayMemberValue(PString& out, const CommSrvDate& v);
template <class V>
    requires std::is_integral_v<V>
void appendArrayMemberValue(PString& out, V v)
{
    if constexpr (std::is_signed_v<V>)
        appendArrayMemberValue(out, static_cast<int64_t>(v));
    else
        appendArrayMemberValue(out, static_cast<uint64_t>(v));
}

// "array member must not be a name:value pair -- 'NAME' : 'VALUE'" as PError.
[[noreturn]] void throwNamedArrayMember(const PString& name, const char* value);

// Takes the first member of an array reader into value; false when none is left. A member that
// carries a name is refused with the array-member PError showing the converted value.
// A record element reads the member's object with its parseFromJSONString and shows its trace.
template <class V>
bool parseArrayMember(JsonReader& reader, V& value)
{
    PString name;
    if constexpr (requires(PString& text) { value.parseFromJSONString(text); })
    {
        PString text;
        if (!reader.nextPair(name, text))
            return false;
        value.parseFromJSONString(text);
    }
    else if (!jsonNext(reader, name, value))
        return false;
    if (!name.isEmpty())
    {
        PString shown;
        if constexpr (requires { value.toTraceString(shown); })
            value.toTraceString(shown);
        else
            appendArrayMemberValue(shown, value);
        throwNamedArrayMember(name, shown.c_str());
    }
    return true;
}
// A body element is not carried in JSON: it stays empty.
bool parseArrayMember(JsonReader& reader, CommMsgBody& value);
template <class V>
bool JsonReader::parseArrayMember(JsonReader& reader, V& value)
{
    return Atf::parseArrayMember(reader, value);
}
// parseArrayMember, throwing "json failed to parse array memeber field!" when no member is left.
[[noreturn]] void throwNoArrayMember();
template <class V>
void jsonParseArrayMember(JsonReader& reader, V& value)
{
    if (!parseArrayMember(reader, value))
        throwNoArrayMember();
}

// The JSON reader of the validating reads: at its end it appends the members nobody took to
// report, as "NAME (MEMBER, MEMBER) ", until report holds maxReportLength characters.
class JsonValidatingReader : public JsonReader
{
public:
    JsonValidatingReader(const char* text, AtfValidator* validator, const char* name, PString& report);
    JsonValidatingReader(const JsonValidatingReader&) = delete;
    JsonValidatingReader& operator=(const JsonValidatingReader&) = delete;
    ~JsonValidatingReader();

    const char* path() const { return name.c_str(); }
    AtfValidator* getValidator() const { return validator; }

    // A record member validated by R::validateJson under this reader's path + "." + name; false
    // when it is absent.
    template <class R>
    bool validateMember(const char* member)
    {
        return validateMemberText(member, [&](const char* text, const char* memberPath) {
            R::validateJson(text, validator, memberPath, *report);
        });
    }
    // A vector member validated into vec under that path; its element count is reported there.
    template <class V>
    bool validateMember(const char* member, V& vec, const char* file = nullptr, int line = 0)
    {
        return validateMemberText(member, [&](const char* text, const char* memberPath) {
            vec.validateJson(text, validator, memberPath, *report);
            if (validator)
                validator->onValue(static_cast<int64_t>(vec.size()), memberPath, file, line);
        });
    }
    // The next array member into element: a record validated under this reader's path (a named
    // member is the array-member PError after it), other kinds converted. False when none is left.
    template <class E>
    bool validateArrayMember(E& element)
    {
        if (!memberCount())
            return false;
        if constexpr (requires { E::validateJson("", validator, "", *report); })
        {
            PString memberName, text;
            nextPair(memberName, text);
            const FieldPath memberPath(path(), memberName.c_str());
            E::validateJson(text.c_str(), validator, memberName.isEmpty() ? path() : memberPath.c_str(), *report);
            if (!memberName.isEmpty())
            {
                PString shown;
                element.toTraceString(shown);
                throwNamedArrayMember(memberName, shown.c_str());
            }
            return true;
        }
        else
            return parseArrayMember(*this, element);
    }

private:
    // Takes the member; validate(valueText, memberPath) checks it. False when it is absent.
    template <class Validate>
    bool validateMemberText(const char* member, Validate&& validate)
    {
        PString text;
        if (!takeField(member, text))
            return false;
        const FieldPath memberPath(path(), member);
        validate(text.c_str(), memberPath.c_str());
        return true;
    }

    PString name;
    AtfValidator* validator;
    PString* report;
};

// Reads fields by name from a body, a JSON object or both; the mode is fixed when it is made:
// body mode (no JSON members), cross-check mode (body values checked against the members present,
// a difference is PAssert) and JSON mode (the body already at its end).
class BodyOrJsonParser
{
public:
    // Borrows both.
    BodyOrJsonParser(CommMsgParser& parser, JsonReader& json);
    // Owns its own readers over the value's binary body and JSON text; the JSON text is taken only
    // when it is valid, not empty and not "{}".
    explicit BodyOrJsonParser(const MsgBodyWithJSON& value);
    BodyOrJsonParser(BodyOrJsonParser&&) = default;
    ~BodyOrJsonParser();

    // The level of a nested-body structure: its nested body in body and cross-check mode, the same
    // JSON object in JSON mode (or when the nested body is empty while members remain).
    static BodyOrJsonParser openNested(BodyOrJsonParser& parent);

    // Body and cross-check mode: the parser at the end of its body; JSON mode: no member left.
    bool parseEnded() const;
    bool isFromBody() const { return fromBody; }
    bool isCrossCheck() const { return crossCheck; }
    CommMsgParser& bodyParser() const { return *parser; }
    JsonReader& jsonReader() const { return *json; }

    // Reads by name; altName (null or empty: none) is tried first in the JSON reader.
    BodyOrJsonParser& parseChar(const char* name, char& v, const char* altName = nullptr);
    BodyOrJsonParser& parseINT8(const char* name, int8_t& v, const char* altName = nullptr);
    BodyOrJsonParser& parseBYTE(const char* name, uint8_t& v, const char* altName = nullptr);
    BodyOrJsonParser& parseBOOL(const char* name, bool& v, const char* altName = nullptr);
    BodyOrJsonParser& parseINT16(const char* name, int16_t& v, const char* altName = nullptr);
    BodyOrJsonParser& parseUINT16(const char* name, uint16_t& v, const char* altName = nullptr);
    BodyOrJsonParser& parseINT32(const char* name, int32_t& v, const char* altName = nullptr);
    BodyOrJsonParser& parseUINT32(const char* name, uint32_t& v, const char* altName = nullptr);
    BodyOrJsonParser& parseINT64(const char* name, int64_t& v, const char* altName = nullptr);
    BodyOrJsonParser& parseUINT64(const char* name, uint64_t& v, const char* altName = nullptr);
    // maxLength 0: no limit.
    BodyOrJsonParser& parseStringN(const char* name, PString& v, size_t maxLength, const char* altName = nullptr);
    BodyOrJsonParser& parseStringP(const char* name, PString& v, const char* altName = nullptr);
    BodyOrJsonParser& parsePBlockN(const char* name, PBlock& v, size_t maxSize, const char* altName = nullptr);
    BodyOrJsonParser& parsePBlock(const char* name, PBlock& v, const char* altName = nullptr);
    BodyOrJsonParser& parseSrvTime(const char* name, CommSrvTime& v, const char* altName = nullptr);
    BodyOrJsonParser& parseSrvDate(const char* name, CommSrvDate& v, const char* altName = nullptr);
    // A body is not carried in JSON: in JSON mode it keeps its content.
    BodyOrJsonParser& parseMsgBody(const char* name, CommMsgBody& v, size_t maxSize = 0);
    BodyOrJsonParser& parseMsgBody(const char* name, SharedMsgBody& v, size_t maxSize = 0);
    // The nested body from the body, the JSON text from the member (an absent member is no error).
    BodyOrJsonParser& parseMsgBodyWithJSON(const char* name, MsgBodyWithJSON& v, size_t maxSize = 0,
                                           const char* altName = nullptr);

    // A localised string (its forms live in casino/atf/atfi18npstring); a cross-check difference is
    // PAssert naming that source.
    BodyOrJsonParser& parseI18n(const char* name, I18nPString& v, const char* altName = nullptr);
    void parseI18nArrayElement(I18nPString& v);

    // One element of a vector, for a reader whose JSON reader holds an array.
    template <class V>
    void parseArrayElement(V& v);
    void parseArrayElement(CommMsgBody& v);
    void parseArrayElement(MsgBodyWithJSON& v);

    // The typed read by name of any basic type (the named reads above call it).
    template <class V>
    BodyOrJsonParser& parseValue(const char* name, V& v, const char* altName = nullptr, size_t maxSize = 0);

private:
    BodyOrJsonParser() = default;
    // The raw value of the next array member; a member with a name is the array-member PError.
    bool nextArrayRecord(PString& text);
    void _setModes();
    template <class V>
    bool _takeJson(const char* name, const char* altName, V& v);

    CommMsgParser* parser = nullptr;
    JsonReader* json = nullptr;
    bool fromBody = true;
    bool crossCheck = false;
    // Readers of an owning or nested reader.
    std::unique_ptr<CommMsgBody> ownBody;
    std::unique_ptr<CommMsgParser> ownParser;
    std::unique_ptr<JsonReader> ownJson;
};

namespace detail
{
// The binary read of a basic type, with the field name for the error texts (maximum 0: none).
void bodyRead(CommMsgParser& parser, PString& v, const char* name, size_t maxLength);
void bodyRead(CommMsgParser& parser, PBlock& v, const char* name, size_t maxSize);
void bodyRead(CommMsgParser& parser, CommSrvTime& v, const char*, size_t);
void bodyRead(CommMsgParser& parser, CommSrvDate& v, const char*, size_t);
template <class V>
    requires std::is_arithmetic_v<V>
void bodyRead(CommMsgParser& parser, V& v, const char*, size_t)
{
    parseNumber(parser, v);
}
bool sameValue(const PString& a, const PString& b);
bool sameValue(const PBlock& a, const PBlock& b);
bool sameValue(const CommSrvTime& a, const CommSrvTime& b);
bool sameValue(const CommSrvDate& a, const CommSrvDate& b);
template <class V>
    requires std::is_arithmetic_v<V>
bool sameValue(V a, V b)
{
    return a == b;
}
// PAssert naming the framework source: a body value and its JSON member differ.
[[noreturn]] void crossCheckFailed(int line);
// The JSON-mode limits of texts and blocks.
void checkJsonLength(const char* name, const PString& v, size_t maxLength);
void checkJsonLength(const char* name, const PBlock& v, size_t maxSize);
template <class V>
void checkJsonLength(const char*, const V&, size_t)
{
}
}

template <class V>
bool BodyOrJsonParser::_takeJson(const char* name, const char* altName, V& v)
{
    return (altName && *altName && jsonTake(*json, altName, v)) || jsonTake(*json, name, v);
}

template <class V>
BodyOrJsonParser& BodyOrJsonParser::parseValue(const char* name, V& v, const char* altName, size_t maxSize)
{
    if (fromBody)
    {
        detail::bodyRead(*parser, v, name, maxSize);
        V fromJson{};
        if (crossCheck && _takeJson(name, altName, fromJson) && !detail::sameValue(v, fromJson))
            detail::crossCheckFailed(__LINE__);
        return *this;
    }
    if (!(altName && *altName && jsonTake(*json, altName, v)))
        jsonParseField(*json, name, v);
    detail::checkJsonLength(name, v, maxSize);
    return *this;
}

template <class V>
void BodyOrJsonParser::parseArrayElement(V& v)
{
    if constexpr (requires(BodyOrJsonParser& reader) { v.parseFields(reader); })
    {
        // A record: from the body, checked field by field against the array member's object.
        if (!fromBody)
            jsonParseArrayMember(*json, v);
        else if (!crossCheck)
            v.parseMsg(*parser);
        else
        {
            PString text;
            if (!nextArrayRecord(text))
            {
                v.parseMsg(*parser);
                return;
            }
            JsonReader member(text.c_str());
            BodyOrJsonParser level(*parser, member);
            v.parseFields(level);
        }
    }
    else if (!fromBody)
        jsonParseArrayMember(*json, v);
    else
    {
        detail::bodyRead(*parser, v, "", 0);
        V fromJson{};
        if (crossCheck && parseArrayMember(*json, fromJson) && !detail::sameValue(v, fromJson))
            detail::crossCheckFailed(__LINE__);
    }
}
}

#endif
