#ifndef casino_atf_atfjsonfields_h_included
#define casino_atf_atfjsonfields_h_included

#include <cstring>
#include <type_traits>

#include "casino/atf/bodyorjsonparser.h"
#include "casino/atf/jsoncomposer.h"
#include "casino/atf/jsonreader.h"
#include "protocols/atffield.h"

// The JSON forms and the field read by name of every field kind of the full pattern. A kind whose
// FieldForms has forms of its own (records, vectors, bodies with JSON, localised strings) gives
// composeJson, parseJson, readField and validateJson there; the basic kinds are written here.
namespace Atf::detail
{
inline void composeJsonValue(JsonComposer& c, const char* name, bool v) { c.composeBool(name, v); }
inline void composeJsonValue(JsonComposer& c, const char* name, char v) { c.composeChar(name, v); }
inline void composeJsonValue(JsonComposer& c, const char* name, int64_t v) { c.composeInt64(name, v); }
inline void composeJsonValue(JsonComposer& c, const char* name, uint64_t v) { c.composeUint64(name, v); }
inline void composeJsonValue(JsonComposer& c, const char* name, const PString& v) { c.composeString(name, v.c_str()); }
inline void composeJsonValue(JsonComposer& c, const char* name, const PBlock& v) { c.composePBlock(name, v); }
inline void composeJsonValue(JsonComposer& c, const char* name, const CommSrvTime& v) { c.composeSrvTime(name, v); }
inline void composeJsonValue(JsonComposer& c, const char* name, const CommSrvDate& v) { c.composeSrvDate(name, v); }
// 8- to 32-bit numbers through the 32-bit writers.
template <class V>
    requires(std::is_integral_v<V> && sizeof(V) <= 4 && !std::is_same_v<V, bool> && !std::is_same_v<V, char>)
void composeJsonValue(JsonComposer& c, const char* name, V v)
{
    if constexpr (std::is_signed_v<V>)
        c.composeInt(name, v);
    else
        c.composeUint(name, v);
}

// A member whose value another writer appends to out: nextMember, the name, the value, "}".
template <class Write>
void composeJsonNested(JsonComposer& c, PString& out, const char* name, Write&& write)
{
    c.nextMember();
    c.composeName(name);
    write();
    out.appendChar('}');
}

template <class V>
void composeJsonField(JsonComposer& c, PString& out, const char* name, const V& v)
{
    if constexpr (requires { FieldForms<V>::composeJson(c, out, name, v); })
        FieldForms<V>::composeJson(c, out, name, v);
    else if constexpr (std::is_same_v<V, CommMsgBody>)
        composeJsonNested(c, out, name, [&] { out.append("{}"); });
    else
        composeJsonValue(c, name, v);
}

template <class V>
void parseJsonField(JsonReader& reader, const char* name, V& v)
{
    if constexpr (requires { FieldForms<V>::parseJson(reader, name, v); })
        FieldForms<V>::parseJson(reader, name, v);
    else if constexpr (std::is_same_v<V, CommMsgBody>)
    {
        // The member must be there; a body is not carried in JSON.
        PString dropped;
        if (!reader.takeField(name, dropped))
            throwJsonParseField(name);
    }
    else
        jsonParseField(reader, name, v);
}

template <class V>
void readField(BodyOrJsonParser& reader, const char* name, V& v)
{
    if constexpr (requires { FieldForms<V>::readField(reader, name, v); })
        FieldForms<V>::readField(reader, name, v);
    else if constexpr (std::is_same_v<V, CommMsgBody>)
        reader.parseMsgBody(name, v);
    else
        reader.parseValue(name, v);
}

// The value a validating JSON read hands the validator: numbers widened, texts and blocks by length.
template <class V>
auto validateJsonValue(JsonValidatingReader& reader, const char* name)
{
    V v{};
    jsonValidateField(reader, name, v);
    if constexpr (std::is_same_v<V, PString>)
        return static_cast<int64_t>(v.length());
    else if constexpr (std::is_same_v<V, PBlock>)
        return static_cast<int64_t>(v.size());
    else if constexpr (std::is_same_v<V, uint64_t>)
        return v;
    else
        return widen(v);
}

// Kinds whose JSON member is only checked to be there (and well formed), never reported.
template <class V>
constexpr bool jsonSilent = std::is_same_v<V, CommMsgBody> || std::is_same_v<V, CommSrvTime> ||
                            std::is_same_v<V, CommSrvDate> ||
                            requires(JsonValidatingReader& r) { FieldForms<V>::validateJsonSilent(r, ""); };

// A member read and dropped: present, nothing reported.
template <class V>
void validateJsonSilent(JsonValidatingReader& reader, const char* name)
{
    if constexpr (requires { FieldForms<V>::validateJsonSilent(reader, name); })
        FieldForms<V>::validateJsonSilent(reader, name);
    else if constexpr (std::is_same_v<V, CommMsgBody>)
    {
        PString dropped;
        if (!reader.takeField(name, dropped))
            throwJsonValidateField(name);
    }
    else
    {
        V v{};
        jsonValidateField(reader, name, v);
    }
}
}

#endif
