#ifndef plib_ptextutils_h_included
#define plib_ptextutils_h_included

#include <string>
#include <string_view>
#include <unordered_map>

class PString;

// out becomes text without every run from a '<' up to and including the next '>'; an unclosed '<'
// drops the rest. The bytes kept are copied as they are, so a text in either client form
// (Windows-1252 or the UTF-8 form) stays in that form.
void stripTags(const char* text, PString& out);

// Options of the form key:value;key:value. Every ';'-separated segment gives an entry (the empty
// one after a final ';' and that of an empty text give the empty key); the key ends at the
// segment's first ':', a segment without ':' has an empty value, and a later key replaces the value.
std::unordered_map<std::string, std::string> parseKeyValueList(std::string_view text);

#endif
