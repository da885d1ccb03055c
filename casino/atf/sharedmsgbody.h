#ifndef casino_atf_sharedmsgbody_h_included
#define casino_atf_sharedmsgbody_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/commsrvtime.h"
#include "protocols/atffield.h"
#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

// A base that counts its holders. The count is not atomic: holders stay on one thread.
class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    // Logs (never throws) when holders remain.
    virtual ~RefCounted();

    int32_t count = 0;
};

namespace Atf
{
template <class T>
class _RefWrap;

// Owns the shared body.
template <>
class _RefWrap<CommMsgBody> : public RefCounted
{
public:
    explicit _RefWrap(std::unique_ptr<CommMsgBody> b) : body(std::move(b)) {}

    std::unique_ptr<CommMsgBody> body;
};

// A message body held by reference: copies share one body, made when it is first needed; a change
// through one copy is seen through all (no copy on write). A value without body reads as empty.
// An operation that would read the shared body while writing into it is refused (PAssert).
class SharedMsgBody
{
public:
    SharedMsgBody() = default;
    SharedMsgBody(const SharedMsgBody& other);
    explicit SharedMsgBody(const CommMsgBody& b);
    explicit SharedMsgBody(CommMsgBody&& b);
    ~SharedMsgBody();
    SharedMsgBody& operator=(const SharedMsgBody& other);
    // Copies the content into the shared body: every value that shares it sees the new content.
    SharedMsgBody& operator=(const CommMsgBody& b);

    // The shared body, or the process-wide empty body when there is none.
    const CommMsgBody& body() const;
    // The same body, or two bodies (an empty one for a missing one) of the same bytes.
    bool equals(const SharedMsgBody& other) const;

    // Field forms of a body: "{}" in JSON (the body is not carried), nothing read back from JSON.
    const char* toJSONString(PString& out) const;
    void parseFromJSONString(const PString&) {}
    // Appends "{", the body's encoded content, "}".
    const char* toTraceString(PString& out) const;
    const char* toXmlString(const char* name, PString& out) const;
    // The body as one nested body.
    void composeMsg(CommMsgBody& out) const;
    void parseMsg(CommMsgParser& parser);
    void parseMsg(CommMsgParser& parser, size_t maxSize, const char* fieldName);

    // Forwarded body operations; each makes the shared body first when there is none.
    SharedMsgBody& composeINT8(int8_t v);
    SharedMsgBody& composeBYTE(uint8_t v);
    SharedMsgBody& composeBOOL(bool v);
    SharedMsgBody& composeINT16(int16_t v);
    SharedMsgBody& composeUINT16(uint16_t v);
    SharedMsgBody& composeINT32(int32_t v);
    SharedMsgBody& composeUINT32(uint32_t v);
    SharedMsgBody& composeINT64(int64_t v);
    SharedMsgBody& composeUINT64(uint64_t v);
    SharedMsgBody& composeString(const char* s);
    SharedMsgBody& composePBlock(const uint8_t* p, size_t n);
    SharedMsgBody& composePBlock(const PBlock& block);
    SharedMsgBody& composeSrvTime(const CommSrvTime& t);
    SharedMsgBody& composeSrvDate(const CommSrvDate& d);
    SharedMsgBody& composeMsgBody(const CommMsgBody& other);
    // other's content less its first 4 bytes, as a nested body or without framing.
    SharedMsgBody& composeMsgBodyAfterPrefix(const CommMsgBody& other);
    SharedMsgBody& appendContent(const CommMsgBody& other);
    SharedMsgBody& appendContentAfterPrefix(const CommMsgBody& other);
    // The bytes of the parser's body from its position to its end.
    SharedMsgBody& appendParserRest(const CommMsgParser& parser);
    SharedMsgBody& composeUINT32Placeholder(uint32_t v, size_t& pos);
    SharedMsgBody& patchUINT32(size_t pos, uint32_t v);
    void moveFromPBlock(PBlock& block);
    // On the shared body itself this drops its first 4 bytes.
    void copyFromAfterPrefix(const CommMsgBody& other);
    size_t _skipPrefix(size_t n);
    size_t dropFront(size_t n);
    // A value without body stays without one.
    void clear();

private:
    CommMsgBody& made();
    bool isShared(const CommMsgBody& b) const { return wrapper && wrapper->body.get() == &b; }
    void refuseShared(const CommMsgBody& b) const;
    void release();

    _RefWrap<CommMsgBody>* wrapper = nullptr;
};

class BodyOrJsonParser;
class JsonComposer;
class JsonReader;
class JsonValidatingReader;

template <>
struct FieldForms<SharedMsgBody>
{
    static constexpr ValidateKind validateKind = ValidateKind::value;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const SharedMsgBody& v) { v.composeMsg(body); }
    static void parse(CommMsgParser& parser, SharedMsgBody& v, const char*) { v.parseMsg(parser); }
    static void trace(PString& out, const SharedMsgBody& v) { v.toTraceString(out); }
    static bool equals(const SharedMsgBody& a, const SharedMsgBody& b) { return a.equals(b); }
    static void clear(SharedMsgBody& v, const SharedMsgBody&) { v.clear(); }
    static int64_t validateValue(CommMsgParser& parser, const char* field)
    {
        return FieldForms<CommMsgBody>::validateValue(parser, field);
    }
    static void composeXml(const char* name, const SharedMsgBody& v, PString& out) { v.toXmlString(name, out); }
    static bool readXml(PBlock& text, SharedMsgBody& v);
    static void composeJson(JsonComposer& c, PString& out, const char* name, const SharedMsgBody& v);
    static void parseJson(JsonReader& reader, const char* name, SharedMsgBody& v);
    static void readField(BodyOrJsonParser& reader, const char* name, SharedMsgBody& v);
    static void validateJsonSilent(JsonValidatingReader& reader, const char* name);
};
}

#endif
