#ifndef gui_jsonmemberwriter_h_included
#define gui_jsonmemberwriter_h_included

#include <cstdint>

class PString;

// JSON members appended to out, without a separator: "name":"value" and "name":123. Names are
// escaped byte by byte; a value is read in the client text encoding first. The quotation mark and
// the backslash get a backslash, \b \t \n \f \r stand for their controls, any other character below
// 32 or above 127 is \u with four lower-case hexadecimal digits (a surrogate pair above U+FFFF); the
// slash stays as it is. A null value writes the empty string.
void writeJsonStringMember(PString& out, const char* name, const char* value);
void writeJsonIntMember(PString& out, const char* name, int32_t value);

#endif
