#ifndef casino_atf_atfxmlfields_h_included
#define casino_atf_atfxmlfields_h_included

#include <type_traits>

#include "casino/atf/xmlreader.h"
#include "casino/atf/xmlwriter.h"
#include "plib/pnumber.h"
#include "protocols/atffield.h"

// The XML element of every field kind of the full pattern, and its reading back. Kinds whose
// FieldForms has forms of their own give composeXml and readXml there.
namespace Atf::detail
{
inline void composeXmlValue(const char* name, bool v, PString& out) { xmlComposeBOOL(name, v, out); }
inline void composeXmlValue(const char* name, char v, PString& out) { xmlComposeChar(name, v, out); }
inline void composeXmlValue(const char* name, uint8_t v, PString& out) { xmlComposeBYTE(name, v, out); }
inline void composeXmlValue(const char* name, int8_t v, PString& out) { xmlComposeINT8(name, v, out); }
inline void composeXmlValue(const char* name, uint16_t v, PString& out) { xmlComposeUINT16(name, v, out); }
inline void composeXmlValue(const char* name, int16_t v, PString& out) { xmlComposeINT16(name, v, out); }
inline void composeXmlValue(const char* name, uint32_t v, PString& out) { xmlComposeUINT32(name, v, out); }
inline void composeXmlValue(const char* name, int32_t v, PString& out) { xmlComposeINT32(name, v, out); }
inline void composeXmlValue(const char* name, uint64_t v, PString& out) { xmlComposeUINT64(name, v, out); }
inline void composeXmlValue(const char* name, int64_t v, PString& out) { xmlComposeINT64(name, v, out); }
inline void composeXmlValue(const char* name, const PString& v, PString& out) { xmlComposeString(name, v, out); }
inline void composeXmlValue(const char* name, const PBlock& v, PString& out) { xmlComposePBlock(name, v, out); }
inline void composeXmlValue(const char* name, const CommMsgBody& v, PString& out) { xmlComposeMsgBody(name, v, out); }
inline void composeXmlValue(const char* name, const CommSrvTime& v, PString& out) { xmlComposeSrvTime(name, v, out); }
void composeXmlValue(const char* name, const CommSrvDate& v, PString& out);

// Numbers by the decimal reader, cut to their width; BOOL true only for a text beginning with 1.
template <class V>
    requires std::is_arithmetic_v<V>
bool readXmlValue(PBlock& text, V& v)
{
    const char* s = text.size() ? reinterpret_cast<const char*>(text.ptr()) : "";
    if constexpr (std::is_same_v<V, bool>)
        v = *s == '1';
    else
        v = static_cast<V>(p_atoi64(s));
    return true;
}
inline bool readXmlValue(PBlock& text, PString& v) { return xmlAssignString(text, v); }
inline bool readXmlValue(PBlock& text, PBlock& v) { return xmlTextToBlock(text, v); }
inline bool readXmlValue(PBlock& text, CommMsgBody& v) { return xmlTextToMsgBody(text, v); }
inline bool readXmlValue(PBlock& text, CommSrvTime& v) { return xmlParseSrvTime(text, v); }
bool readXmlValue(PBlock& text, CommSrvDate& v);

template <class V>
void composeXmlField(const char* name, const V& v, PString& out)
{
    if constexpr (requires { FieldForms<V>::composeXml(name, v, out); })
        FieldForms<V>::composeXml(name, v, out);
    else
        composeXmlValue(name, v, out);
}

// False when the element's text cannot be taken.
template <class V>
bool readXmlField(PBlock& text, V& v)
{
    if constexpr (requires { FieldForms<V>::readXml(text, v); })
        return FieldForms<V>::readXml(text, v);
    else
        return readXmlValue(text, v);
}

// Reads the child elements of text into the fields they name (any order, a later one wins) while
// readOne(name, text) accepts them; false on an element it refuses. Leaves cursor after the last.
template <class ReadOne>
bool readXmlElements(const char*& cursor, ReadOne&& readOne)
{
    PString name, type;
    PBlock text;
    while (xmlReadElement(cursor, name, text, type))
        if (!readOne(name, text))
            return false;
    return true;
}
}

#endif
