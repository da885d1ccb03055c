#ifndef protocols_tests_inixortestutil_h_included
#define protocols_tests_inixortestutil_h_included

#include <algorithm>
#include <string>
#include <vector>

#include "plib/pblock.h"
#include "plib/pstring.h"
#include "plib/tests/perrortestutil.h"
#include "protocols/inixor.h"

inline PBlock blockOf(const std::string& bytes)
{
    PBlock b(bytes.size());
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(), b.ptr());
    return b;
}

inline std::string bytesOf(const _PBlock& b)
{
    return std::string(reinterpret_cast<const char*>(b.ptr()), b.size());
}

// A gzip stream of the texts as one member each.
inline std::string gzipMembers(const std::vector<std::string>& members)
{
    std::string out;
    for (const std::string& m : members) {
        PBlock b = blockOf(m);
        XorIniFile::_deflate(b);
        out += bytesOf(b);
    }
    return out;
}

inline std::string scrambled(const std::string& bytes)
{
    PBlock b = blockOf(bytes);
    XorIniFile::_descramble(b);
    return bytesOf(b);
}

// The bytes of a scrambled file holding the texts, one gzip member each.
inline std::string scrambledFile(const std::vector<std::string>& members)
{
    return scrambled(gzipMembers(members));
}

// What EncIniFile makes of a plain text, in the form save writes.
inline std::string parsedAsEncIni(const std::string& text)
{
    EncIniFile plain;
    plain.loadFromBuffer(text.data(), text.size());
    PString out;
    plain.toString(out);
    return out.c_str();
}

inline std::string sectionsOf(const _PIniSections& ini)
{
    PString out;
    ini.toString(out);
    return out.c_str();
}

#endif
