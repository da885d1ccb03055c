#ifndef casino_atf_msgbodywithjson_h_included
#define casino_atf_msgbodywithjson_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pstring.h"
#include "protocols/atffield.h"
#include "rovazuz2a/commmsgbody.h"

class I18nPString;

namespace Atf
{
class BodyOrJsonParser;
class JsonComposer;
class JsonReader;
class JsonValidatingReader;
}

// A payload composed twice at once: as binary fields in the body and as members of a JSON object
// text. sz records the body's content size at which json was last brought in step with it; a plain
// compose into the body leaves the JSON text out of step, and the next named compose drops it.
// On the wire it is one nested body; a JSON text travels as an extension behind the binary content,
// recognised by its trailer of eight 0xFE bytes.
class MsgBodyWithJSON : public CommMsgBody
{
public:
    MsgBodyWithJSON() = default;
    MsgBodyWithJSON(const MsgBodyWithJSON& other);
    MsgBodyWithJSON& operator=(const MsgBodyWithJSON& other);
    MsgBodyWithJSON(MsgBodyWithJSON&& other) noexcept;
    MsgBodyWithJSON& operator=(MsgBodyWithJSON&& other) noexcept;
    MsgBodyWithJSON(const CommMsgBody& body, const PString& text);

    // Copies both; sz becomes the binary length when the text is not empty, else 0. Returns sz.
    uint32_t set(const CommMsgBody& body, const PString& text);
    // Takes over both buffers (the sources are left empty); sz as for set.
    void moveFrom(CommMsgBody& body, PString& text);
    // Takes over the other's binary buffer and text, and copies its sz.
    void moveFrom(MsgBodyWithJSON& other);
    // Hands out the binary buffer and the text ("{}" when there is none); sz becomes 0.
    void moveTo(CommMsgBody& body, PString& text);
    // Empties the body (keeping its buffer), wipes and drops the text, sz 0.
    void clear();

    // In step, and either empty with sz 0 or an object text.
    bool hasValidJSON() const;
    // The text when it is valid and not empty, else "{}".
    const char* getJSONString() const;
    bool equals(const MsgBodyWithJSON& other) const;

    // Each composes the value's binary form, then adds the member name:value to the JSON text.
    MsgBodyWithJSON& composeWithName(const char* name, char value);
    MsgBodyWithJSON& composeWithName(const char* name, int8_t value);
    MsgBodyWithJSON& composeWithName(const char* name, uint8_t value);
    MsgBodyWithJSON& composeWithName(const char* name, bool value);
    MsgBodyWithJSON& composeWithName(const char* name, int16_t value);
    MsgBodyWithJSON& composeWithName(const char* name, uint16_t value);
    MsgBodyWithJSON& composeWithName(const char* name, int32_t value);
    MsgBodyWithJSON& composeWithName(const char* name, uint32_t value);
    MsgBodyWithJSON& composeWithName(const char* name, int64_t value);
    MsgBodyWithJSON& composeWithName(const char* name, uint64_t value);
    MsgBodyWithJSON& composeWithName(const char* name, const char* value);
    MsgBodyWithJSON& composeWithName(const char* name, const PBlock& value);
    MsgBodyWithJSON& composeWithName(const char* name, const CommSrvTime& value);
    MsgBodyWithJSON& composeWithName(const char* name, const CommSrvDate& value);
    // A nested body of the value's binary content only; its getJSONString as the member's value.
    MsgBodyWithJSON& composeWithName(const char* name, const MsgBodyWithJSON& value);
    MsgBodyWithJSON& composeWithName(const char* name, const I18nPString& value);
    MsgBodyWithJSON& composeI18nPString(const char* name, const I18nPString& value) { return composeWithName(name, value); }
    // Appends the other's binary content raw and its JSON members to the JSON text.
    MsgBodyWithJSON& append(const MsgBodyWithJSON& other);
    // Adds member (JSON members without braces, never null) to the JSON text, when that text was
    // in step at sizeBefore; otherwise wipes the text and logs a warning.
    void appendJSONString(uint32_t sizeBefore, const char* member, uint32_t sizeAfter);

    // A whole JSON object of what was composed between the two lengths: on an empty body it is
    // appended as it is; after other content its members join the text, which stays one object.
    void appendJSONObject(uint32_t sizeBefore, const PString& object, uint32_t sizeAfter);

    // One nested body; with the compose flag clear a JSON text usable for sending goes with it.
    void composeMsg(CommMsgBody& body, bool composeFlag) const;
    // Whether a nested body's content is the extended form; gives the binary length, sz and the
    // JSON text inside the body.
    static bool findJSONExtension(const CommMsgBody& body, uint32_t& binaryLength, uint32_t& jsonSz,
                                  const char*& jsonText);
    void parseMsg(CommMsgParser& parser);
    // maxSize 0: no limit; above it PParserError (the extended form is checked before anything is stored).
    void parseMsg(CommMsgParser& parser, size_t maxSize, const char* fieldName);

    // Appends getJSONString.
    const char* toJSONString(PString& out) const;
    // In step: the JSON text ("{}" when empty); out of step: "{", the binary content as text, "}".
    const char* toTraceString(PString& out) const;
    // "<NAME>", the body element msg, the string element json, the number element sz, "</NAME>".
    const char* toXmlString(const char* name, PString& out) const;
    // Reads msg, json and sz in any order; false on another element or an empty msg.
    bool fromXmlString(const PString& text);
    // The member's value text becomes the JSON text (a quoted string unescaped); the body empties.
    void parseFromJSONString(const PString& text);

    PString json;
    uint32_t sz = 0;

private:
    template <class V>
    MsgBodyWithJSON& _composeWithName(const char* name, const V& value);
    void _wipeJSON();
    uint32_t _binaryLength() const { return static_cast<uint32_t>(_size()); }
    // Stores a nested content read from the wire in either form; gives the binary and JSON lengths.
    void _storeReceived(CommMsgBody& content, size_t maxSize, const char* fieldName);
};

namespace Atf
{
template <>
struct FieldForms<MsgBodyWithJSON>
{
    static constexpr ValidateKind validateKind = ValidateKind::value;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const MsgBodyWithJSON& v, bool composeFlag = true)
    {
        v.composeMsg(body, composeFlag);
    }
    static void parse(CommMsgParser& parser, MsgBodyWithJSON& v, const char*) { v.parseMsg(parser); }
    static bool equals(const MsgBodyWithJSON& a, const MsgBodyWithJSON& b) { return a.equals(b); }
    static void clear(MsgBodyWithJSON& v, const MsgBodyWithJSON&) { v.clear(); }
    static int64_t validateValue(CommMsgParser& parser, const char* field)
    {
        return FieldForms<CommMsgBody>::validateValue(parser, field);
    }

    static void trace(PString& out, const MsgBodyWithJSON& v) { v.toTraceString(out); }
    static void composeXml(const char* name, const MsgBodyWithJSON& v, PString& out) { v.toXmlString(name, out); }
    static bool readXml(PBlock& text, MsgBodyWithJSON& v);
    static void composeJson(JsonComposer& c, PString& out, const char* name, const MsgBodyWithJSON& v);
    static void parseJson(JsonReader& reader, const char* name, MsgBodyWithJSON& v);
    static void readField(BodyOrJsonParser& reader, const char* name, MsgBodyWithJSON& v);
    // The member must be a JSON string holding one JSON object; nothing is reported.
    static void validateJsonSilent(JsonValidatingReader& reader, const char* name);
};
}

#endif
