#ifndef protocols_atfvalidator_h_included
#define protocols_atfvalidator_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

// A parser positioned inside one nested body of the body it reads: start and end are offsets of
// the nested content in that body. Reads are bounded by the whole body, not by end, which is why
// a nested walk checks its position against end afterwards.
class AtfNestedBodyParser : public CommMsgParser
{
public:
    explicit AtfNestedBodyParser(const CommMsgParser& outer) : CommMsgParser(outer) {}

    size_t start = 0;
    size_t end = 0;
};

// What a validating read hands every field to; always passed by pointer, null for none.
// Paths name the field as message or struct path, a dot and the field name; they live only for
// the duration of the call. file and line name the declaration of the field.
class AtfValidator
{
public:
    virtual ~AtfValidator() = default;
    // False: the read of this message ends at once, reading nothing.
    virtual bool wantsMessage(const char* msgName) = 0;
    // False: the fields are read and their limits checked, but none is reported.
    virtual bool wantsFields(const char* msgName) = 0;
    // Every number but UINT64: also string and block lengths and vector counts. True accepts the
    // value without checking its declared limit.
    virtual bool onValue(int64_t value, const char* path, const char* file, int line) = 0;
    virtual bool onUint64(uint64_t value, const char* path, const char* file, int line) = 0;

    // Report texts stop growing at this many characters.
    static constexpr size_t maxReportLength = 2000000;

    static void reportInt(const char* name, const char* field, int64_t value, AtfValidator* validator,
                          const char* file, int line);
    static void reportUint64(const char* name, const char* field, uint64_t value, AtfValidator* validator,
                             const char* file, int line);
    // Unless the validator accepts the value, a value outside the limit throws PParserError.
    static void checkMax(const char* name, const char* field, int64_t value, int64_t max, AtfValidator* validator,
                         const char* file, int line);
    static void checkMin(const char* name, const char* field, int64_t value, int64_t min, AtfValidator* validator,
                         const char* file, int line);
    static void checkRange(const char* name, const char* field, int64_t value, int64_t min, int64_t max,
                           AtfValidator* validator, const char* file, int line);
    // Places sub on the content of the nested body at outer's position; outer does not move.
    static void openNestedBody(AtfNestedBodyParser& sub, const CommMsgParser& outer);
    // Throws PParserError when sub has read past expected (the end of its nested body).
    static void insufficientSpaceText(const char* name, const AtfNestedBodyParser& sub, uint64_t expected,
                                      const char* file, int line);
    // Appends "<name> (<bytes left> bytes) " to report, or "..." once the report is full.
    static void appendUnparsedBytes(PString& report, const char* name, const CommMsgParser& parser);
    static void appendUnparsedBytes(PString& report, const char* name, const AtfNestedBodyParser& sub);
};

namespace Atf
{
// The path of a field, name + "." + field, built on the stack while it is short.
class FieldPath
{
public:
    FieldPath(const char* name, const char* field);
    FieldPath(const FieldPath&) = delete;
    FieldPath& operator=(const FieldPath&) = delete;

    const char* c_str() const { return text; }

private:
    char shortText[192];
    PString longText;
    const char* text;
};
}

#endif
