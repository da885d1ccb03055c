#ifndef plib_tests_pstringtestutil_h_included
#define plib_tests_pstringtestutil_h_included

#include <cstdlib>
#include <cstring>
#include <string>

#include "plib/pstring.h"

// A text whose length counts every byte, NULs included, as a text taken over from raw bytes is.
inline PString pstringOfBytes(const std::string& bytes)
{
    PString text;
    text.p = static_cast<char*>(malloc(bytes.size() + 1));
    memcpy(text.p, bytes.data(), bytes.size());
    text.p[bytes.size()] = 0;
    text.sz = text.reserved = bytes.size() + 1;
    return text;
}

#endif
