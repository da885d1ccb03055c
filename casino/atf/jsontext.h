#ifndef casino_atf_jsontext_h_included
#define casino_atf_jsontext_h_included

#include <cstdint>

#include "plib/pstring.h"

class CommMsgBody;
class CommMsgParser;

// A JSON object text carried in a body as one field: a flag byte, then the text plain (0, zero-
// terminated) or zlib-compressed (1, a length-prefixed block).
namespace Atf
{
// Texts longer than threshold (0: 128) are compressed when that makes them shorter; an empty text
// goes as "{}".
void composeJsonText(const PString& json, CommMsgBody& body, uint32_t threshold);
// Reads the field at the parser's position; "{}" at the end of the body. A text that is not
// enclosed in braces, inflates to a zero byte or leaves bytes behind is refused by an assertion;
// a damaged stream raises the inflater's PInternalError.
void parseJsonText(CommMsgParser& parser, PString& out);
void msgBodyToJsonText(const CommMsgBody& body, PString& out);
// Exactly one well-formed field and nothing after it (compressed data is not inflated).
bool isJsonTextBody(const CommMsgBody& body);
}

#endif
