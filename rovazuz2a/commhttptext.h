#ifndef rovazuz2a_commhttptext_h_included
#define rovazuz2a_commhttptext_h_included

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "plib/pstring.h"

// (name, value) pairs in the order added or received.
using CommHttpHeaderList = std::vector<std::pair<PString, PString>>;

// Text primitives the HTTP codec shares: line gathering, numbers read from a peer, and the
// check that keeps composed text from breaking out of its line.
class CommHttpText
{
public:
    // Appends bytes from p onto line up to the next LF and moves p past it, dropping a CR directly
    // before the LF (also when the CR came in an earlier call): true. When the n bytes end first:
    // false, all of them appended and p at their end (the line stays for the next call). A NUL
    // among the line's bytes raises PInternalError "CommHttpText: NUL in a line".
    static bool readLineCRLF(PString& line, const uint8_t*& p, size_t n);

    // Reads a number from the start of text: at least one digit, no overflow past max. Returns
    // the position after the digits, or null when either check fails.
    static const char* parseDecimal(const char* text, uint32_t max, uint32_t& value);
    static const char* parseHex(const char* text, uint32_t max, uint32_t& value);

    // Throws PInternalError "<owner>: CR or LF in <what>" when text holds either, and
    // "<owner>: NUL in <what>" when its length counts a NUL (a text built from raw bytes).
    static void checkLineText(const char* owner, const char* what, const PString& text);
};

#endif
