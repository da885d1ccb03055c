#ifndef plib_tests_enctestutil_h_included
#define plib_tests_enctestutil_h_included

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "plib/pstring.h"

// Bytes written as hexadecimal pairs separated by spaces ("10 C3 A9"), so that tests show exact
// bytes without the pitfalls of "\x" escapes.
inline std::string hexBytes(const char* hex)
{
    std::string out;
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        char pair[3] = {p[0], p[1], 0};
        out.push_back(static_cast<char>(strtoul(pair, nullptr, 16)));
        p += 2;
    }
    return out;
}

// The reverse, for readable failure messages.
inline std::string toHex(const std::string& bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

inline std::string toHex(const PString& s)
{
    return toHex(std::string(s.c_str(), s.length()));
}

// A heap copy of bytes with nothing after them, so that AddressSanitizer catches any read past
// the end of a bounded text.
struct ExactBuffer
{
    explicit ExactBuffer(const std::string& bytes) : data(new char[bytes.size() ? bytes.size() : 1]), size(bytes.size())
    {
        bytes.copy(data.get(), bytes.size());
    }
    const char* begin() const { return data.get(); }
    const char* end() const { return data.get() + size; }

    std::unique_ptr<char[]> data;
    size_t size;
};

#endif
