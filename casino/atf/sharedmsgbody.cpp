#include "casino/atf/sharedmsgbody.h"

#include "casino/atf/atfjsonfields.h"
#include "casino/atf/userdefstructs.h"
#include "casino/atf/xmlreader.h"
#include "casino/atf/xmlwriter.h"
#include "plib/plog.h"
#include "protocols/atffield.h"

RefCounted::~RefCounted()
{
    if (count != 0)
        PLog("PError: deleting an object with reference count %d", count);
}

namespace Atf
{
namespace
{
const CommMsgBody emptyBody;
}

SharedMsgBody::SharedMsgBody(const SharedMsgBody& other) : wrapper(other.wrapper)
{
    if (wrapper)
        ++wrapper->count;
}

SharedMsgBody::SharedMsgBody(const CommMsgBody& b)
{
    made().copyFrom(b);
}

SharedMsgBody::SharedMsgBody(CommMsgBody&& b)
{
    made().moveFrom(b);
}

SharedMsgBody::~SharedMsgBody()
{
    release();
}

SharedMsgBody& SharedMsgBody::operator=(const SharedMsgBody& other)
{
    if (wrapper == other.wrapper)
        return *this;
    if (other.wrapper)
        ++other.wrapper->count;
    release();
    wrapper = other.wrapper;
    return *this;
}

SharedMsgBody& SharedMsgBody::operator=(const CommMsgBody& b)
{
    if (!isShared(b))
        made().copyFrom(b);
    return *this;
}

void SharedMsgBody::release()
{
    if (!wrapper)
        return;
    if (wrapper->count-- == 1)
        delete wrapper;
    wrapper = nullptr;
}

CommMsgBody& SharedMsgBody::made()
{
    if (!wrapper || !wrapper->body)
    {
        auto fresh = new _RefWrap<CommMsgBody>(std::make_unique<CommMsgBody>());
        fresh->count = 1;
        release();
        wrapper = fresh;
    }
    return *wrapper->body;
}

const CommMsgBody& SharedMsgBody::body() const
{
    return wrapper && wrapper->body ? *wrapper->body : emptyBody;
}

bool SharedMsgBody::equals(const SharedMsgBody& other) const
{
    return &body() == &other.body() || FieldForms<CommMsgBody>::equals(body(), other.body());
}

const char* SharedMsgBody::toJSONString(PString& out) const
{
    return out.append("{}").c_str();
}

const char* SharedMsgBody::toTraceString(PString& out) const
{
    out.appendChar('{');
    xmlEncodeMsgBody(body(), out);
    return out.appendChar('}').c_str();
}

const char* SharedMsgBody::toXmlString(const char* name, PString& out) const
{
    return xmlComposeMsgBody(name, body(), out);
}

void SharedMsgBody::refuseShared(const CommMsgBody& b) const
{
    if (isShared(b))
        userDefStructsAssert(__LINE__);
}

void SharedMsgBody::composeMsg(CommMsgBody& out) const
{
    refuseShared(out);
    out.composeMsgBody(body());
}

void SharedMsgBody::parseMsg(CommMsgParser& parser)
{
    parseMsg(parser, 0, nullptr);
}

void SharedMsgBody::parseMsg(CommMsgParser& parser, size_t maxSize, const char* fieldName)
{
    refuseShared(parser.getMsgBody());
    parser.parseMsgBodyN(made(), maxSize, fieldName);
}

#define ATF_SHARED_COMPOSE(name, type)                                                                         \
    SharedMsgBody& SharedMsgBody::name(type v)                                                                 \
    {                                                                                                          \
        made().name(v);                                                                                        \
        return *this;                                                                                          \
    }
ATF_SHARED_COMPOSE(composeINT8, int8_t)
ATF_SHARED_COMPOSE(composeBYTE, uint8_t)
ATF_SHARED_COMPOSE(composeBOOL, bool)
ATF_SHARED_COMPOSE(composeINT16, int16_t)
ATF_SHARED_COMPOSE(composeUINT16, uint16_t)
ATF_SHARED_COMPOSE(composeINT32, int32_t)
ATF_SHARED_COMPOSE(composeUINT32, uint32_t)
ATF_SHARED_COMPOSE(composeINT64, int64_t)
ATF_SHARED_COMPOSE(composeUINT64, uint64_t)
ATF_SHARED_COMPOSE(composeString, const char*)
ATF_SHARED_COMPOSE(composePBlock, const PBlock&)
ATF_SHARED_COMPOSE(composeSrvTime, const CommSrvTime&)
ATF_SHARED_COMPOSE(composeSrvDate, const CommSrvDate&)
#undef ATF_SHARED_COMPOSE

SharedMsgBody& SharedMsgBody::composePBlock(const uint8_t* p, size_t n)
{
    made().composePBlock(p, n);
    return *this;
}

// The operations that read another body: refused on the shared body itself.
#define ATF_SHARED_READING(name, forwarded)                                                                    \
    SharedMsgBody& SharedMsgBody::name(const CommMsgBody& other)                                               \
    {                                                                                                          \
        refuseShared(other);                                                                                   \
        made().forwarded(other);                                                                               \
        return *this;                                                                                          \
    }
ATF_SHARED_READING(composeMsgBody, composeMsgBody)
ATF_SHARED_READING(composeMsgBodyAfterPrefix, composeMsgBodySkip4)
ATF_SHARED_READING(appendContent, appendContent)
ATF_SHARED_READING(appendContentAfterPrefix, appendContentSkip4)
#undef ATF_SHARED_READING

SharedMsgBody& SharedMsgBody::appendParserRest(const CommMsgParser& parser)
{
    refuseShared(parser.getMsgBody());
    made().appendParserRest(parser.getMsgBody(), parser._shift());
    return *this;
}

SharedMsgBody& SharedMsgBody::composeUINT32Placeholder(uint32_t v, size_t& pos)
{
    made().composeUINT32Placeholder(v, pos);
    return *this;
}

SharedMsgBody& SharedMsgBody::patchUINT32(size_t pos, uint32_t v)
{
    made().patchUINT32(pos, v);
    return *this;
}

void SharedMsgBody::moveFromPBlock(PBlock& block)
{
    made().moveFromPBlock(block);
}

void SharedMsgBody::copyFromAfterPrefix(const CommMsgBody& other)
{
    if (isShared(other))
        made()._skipPrefix(4);
    else
        made().copyFromSkip4(other);
}

size_t SharedMsgBody::_skipPrefix(size_t n)
{
    return made()._skipPrefix(n);
}

size_t SharedMsgBody::dropFront(size_t n)
{
    return made()._cutPrefix(n);
}

void SharedMsgBody::clear()
{
    if (wrapper && wrapper->body)
        wrapper->body->clear();
}

bool FieldForms<SharedMsgBody>::readXml(PBlock& text, SharedMsgBody& v)
{
    CommMsgBody read;
    if (!xmlTextToMsgBody(text, read))
        return false;
    v = read;
    return true;
}

void FieldForms<SharedMsgBody>::composeJson(JsonComposer& c, PString& out, const char* name, const SharedMsgBody& v)
{
    detail::composeJsonNested(c, out, name, [&] { v.toJSONString(out); });
}

void FieldForms<SharedMsgBody>::parseJson(JsonReader& reader, const char* name, SharedMsgBody&)
{
    // The member must be there; the body keeps its content.
    CommMsgBody dropped;
    detail::parseJsonField(reader, name, dropped);
}

void FieldForms<SharedMsgBody>::readField(BodyOrJsonParser& reader, const char* name, SharedMsgBody& v)
{
    reader.parseMsgBody(name, v);
}

void FieldForms<SharedMsgBody>::validateJsonSilent(JsonValidatingReader& reader, const char* name)
{
    detail::validateJsonSilent<CommMsgBody>(reader, name);
}
}
