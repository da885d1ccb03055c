#ifndef casino_atf_msgbodywithjson_h_included
#define casino_atf_msgbodywithjson_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pstring.h"
#include "protocols/atffield.h"
#include "rovazuz2a/commmsgbody.h"

class I18nPString;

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

    // Composes the value's binary form, then adds the member to the JSON text.
    MsgBodyWithJSON& composeI18nPString(const char* name, const I18nPString& value);
    // Appends the other's binary content raw and its JSON members to the JSON text.
    MsgBodyWithJSON& append(const MsgBodyWithJSON& other);
    // Adds member (JSON members without braces, never null) to the JSON text, when that text was
    // in step at sizeBefore; otherwise wipes the text and logs a warning.
    void appendJSONString(uint32_t sizeBefore, const char* member, uint32_t sizeAfter);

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

    PString json;
    uint32_t sz = 0;

private:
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
};
}

#endif
