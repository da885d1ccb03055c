#ifndef casino_atf_jsonreader_h_included
#define casino_atf_jsonreader_h_included

#include <cstdint>
#include <deque>

#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

namespace Atf
{
// Formats a printf-style text (cut to 8191 characters) and throws it as PError.
[[noreturn]] void throwFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Limits on JSON texts from peers; set at start-up, before any thread reads JSON. Not locked.
struct JsonSettings
{
    static constexpr uint32_t defaultMaxDepth = 512;
    // The strict check refuses a text whose arrays and objects nest deeper than this.
    static uint32_t maxDepth;
    static constexpr uint64_t defaultMaxInflatedText = uint64_t(64) << 20;
    // A compressed JSON text in a body never inflates past this many bytes.
    static uint64_t maxInflatedText;
};

// Reads one JSON object or array text without building a tree: the text is cut into the raw texts
// of its top-level members, and each member is converted only when taken, by name or in order.
// Nested objects and arrays stay raw in their member; a new reader is made on them. Every error is
// a PError with the system's text; a member that failed to convert is already removed.
class JsonReader
{
public:
    // A null or empty text gives no members.
    explicit JsonReader(const char* text);

    bool isArrayText() const { return isArray; }
    // The first member of an array reader into value (Atf::parseArrayMember of the field reader).
    template <class V>
    static bool parseArrayMember(JsonReader& reader, V& value);
    size_t memberCount() const { return members.size(); }

    // By name: the first member of that name. False, changing nothing, when there is none.
    bool takeField(const char* name, PString& value);
    bool takeBool(const char* name, bool& value);
    bool takeChar(const char* name, char& value);
    bool takeINT8(const char* name, int8_t& value);
    bool takeBYTE(const char* name, uint8_t& value);
    bool takeINT16(const char* name, int16_t& value);
    bool takeUINT16(const char* name, uint16_t& value);
    bool takeINT32(const char* name, int32_t& value);
    bool takeUINT32(const char* name, uint32_t& value);
    bool takeINT64(const char* name, int64_t& value);
    bool takeUINT64(const char* name, uint64_t& value);
    bool takeString(const char* name, PString& value);
    bool takePBlock(const char* name, PBlock& value);
    bool takeSrvTime(const char* name, CommSrvTime& value);
    bool takeSrvDate(const char* name, CommSrvDate& value);

    // In order: the first member, its name (empty for an array element) handed back. False when
    // no member is left.
    bool nextPair(PString& name, PString& value);
    bool nextBool(PString& name, bool& value);
    bool nextChar(PString& name, char& value);
    bool nextINT8(PString& name, int8_t& value);
    bool nextBYTE(PString& name, uint8_t& value);
    bool nextINT16(PString& name, int16_t& value);
    bool nextUINT16(PString& name, uint16_t& value);
    bool nextINT32(PString& name, int32_t& value);
    bool nextUINT32(PString& name, uint32_t& value);
    bool nextINT64(PString& name, int64_t& value);
    bool nextUINT64(PString& name, uint64_t& value);
    bool nextString(PString& name, PString& value);
    bool nextPBlock(PString& name, PBlock& value);
    bool nextSrvTime(PString& name, CommSrvTime& value);
    bool nextSrvDate(PString& name, CommSrvDate& value);
    // The raw value of the first member, which must not carry a name.
    bool nextArrayMember(PString& value);

    // Appends the raw texts of the members left, joined by ", ".
    void remainingText(PString& out) const;

    // Index of the first member named name (quoted, or bare as in {msgId:7}); -1 when none. The
    // name is compared with the raw text, escapes and all.
    int findField(const char* name) const;

private:
    bool _takeValue(const char* name, PString& value);
    bool _nextValue(PString& name, PString& value);
    template <class T>
    bool _take(const char* name, T& value);
    template <class T>
    bool _next(PString& name, T& value);

    std::deque<PString> members;
    bool isArray = false;
};

// Splits a member into its name (decoded; empty when the member is not "name":value) and its value
// text. Names holding a colon cannot be split off.
void parsePair(const char* member, PString& name, PString& value);
// Decodes a JSON string value (quotes optional) into the client's text form: code-page bytes, or
// the UTF-8 form with its marker once a character does not fit the code page.
void jsonUnescape(const char* text, PString& out);
// A decimal or 0x-hexadecimal integer; quotes around it are allowed when quotesAllowed. A value
// outside 64 bits is refused.
int64_t jsonParseNumber(const char* text, bool quotesAllowed);
bool jsonParseBool(const char* text);

// The strict check: moves cursor past one valid JSON value, or returns false.
bool jsonValidateValue(const char*& cursor);
// A valid JSON object with nothing but white space around it.
bool isJsonObjectText(const char* text);
// isJsonObjectText, throwing "Invalid json string '%s'" when it fails.
void checkJsonObjectText(const char* text);
}

#endif
