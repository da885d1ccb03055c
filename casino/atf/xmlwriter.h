#ifndef casino_atf_xmlwriter_h_included
#define casino_atf_xmlwriter_h_included

#include <cstddef>
#include <cstdint>

#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

class CommMsgBody;

// Element writers of the XML form: each appends "<name>content</name>" to out, with nothing
// between elements, and returns out's text. A name may carry attributes after a blank; only its
// first word is repeated in the closing tag. Names are written as given, never escaped.
namespace Atf
{
// Content encodings, named by the ec attribute.
enum XmlEncoding : int
{
    xmlEncodingAscii = 1, // the bytes as they are
    xmlEncodingBin = 2,   // " 01 AB "
    xmlEncodingQp = 3,    // printable bytes but '=' as they are, others "=XX"
};

const char* xmlComposeBYTE(const char* name, uint8_t value, PString& out);
const char* xmlComposeINT8(const char* name, int8_t value, PString& out);
const char* xmlComposeUINT16(const char* name, uint16_t value, PString& out);
const char* xmlComposeINT16(const char* name, int16_t value, PString& out);
const char* xmlComposeUINT32(const char* name, uint32_t value, PString& out);
const char* xmlComposeINT32(const char* name, int32_t value, PString& out);
const char* xmlComposeUINT64(const char* name, uint64_t value, PString& out);
const char* xmlComposeINT64(const char* name, int64_t value, PString& out);
const char* xmlComposeBOOL(const char* name, bool value, PString& out);

// Values of user-name and password fields are masked first.
const char* xmlComposeString(const char* name, const PString& value, PString& out);
// The body's content.
const char* xmlComposeMsgBody(const char* name, const CommMsgBody& value, PString& out);
const char* xmlComposePBlock(const char* name, const _PBlock& value, PString& out);
// value must not be 0.
const char* xmlComposeChar(const char* name, char value, PString& out);
// Child elements year, month, day, hour, minute, second and wday.
const char* xmlComposeSrvTime(const char* name, const CommSrvTime& value, PString& out);
const char* xmlCloseTag(const char* name, PString& out);

// Appends the bytes in the given encoding, XML-escaped. ASCII content must not hold a zero byte.
void xmlEncodeContent(const uint8_t* bytes, size_t length, int code, PString& out);
// Encodings chosen from the bytes. With code: 0 on entry asks for the choice, which is stored
// there; otherwise the given encoding is used.
void xmlEncodeMsgBody(const CommMsgBody& body, PString& out);
void xmlEncodeMsgBody(const CommMsgBody& body, PString& out, int& code);
void xmlEncodePBlock(const _PBlock& block, PString& out);
void xmlEncodePBlock(const _PBlock& block, PString& out, int& code);
// Replaces & " ' < > by their entities, in place.
void xmlEscape(PString& text);
// "" for ASCII, "BIN", "QP", else "UNKNOWN".
const char* xmlEncodingName(int code);
int xmlChooseEncoding(const uint8_t* bytes, size_t length);

// Whether values under this element name are masked (user names and passwords, any letter case).
bool xmlIsMaskedName(const char* name);
// A printable mask that keeps no trace of the value: the same value masks the same way within the
// process, a key drawn per process keeps it from being reversed by trying values. Empty stays
// empty; one or two characters give at most three symbols; longer values keep their length.
void xmlMaskValue(const char* value, size_t length, PString& out);
}

#endif
