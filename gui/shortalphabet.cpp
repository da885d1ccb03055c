#include "gui/shortalphabet.h"

#include <cstring>

#include "gui/appconnectsettings.h"

namespace
{
const char endMark = '0';

// A table from character to its index in the alphabet (-1 outside), built at each call: the alphabets
// are settings that may change between calls.
struct SymbolIndex
{
    int8_t index[256];
    const char* symbols;

    explicit SymbolIndex(const char* alphabet) : symbols(alphabet)
    {
        memset(index, -1, sizeof index);
        for (int i = 0; alphabet[i]; ++i)
            index[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
    int find(char c) const
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        return index[static_cast<unsigned char>(c)];
    }
};
}

bool encodeToShortAlphabet(PString& out, const char* text, const char* end)
{
    if (text == end)
        return true;
    const SymbolIndex clear(AppConnectSettings::get("alphabet64"));
    const char* symbols = AppConnectSettings::get("alphabet32");
    const size_t firstOut = out.length();
    uint32_t bits = 0;
    int pending = 0;
    for (const char* p = end; p != text;) {
        int index = clear.find(*--p);
        if (index < 0)
            return false;
        bits |= static_cast<uint32_t>(index) << pending;
        out.appendChar(symbols[bits & 31]);
        bits >>= 5;
        if (++pending == 5) {
            out.appendChar(symbols[bits & 31]);
            bits = 0;
            pending = 0;
        }
    }
    if (pending == 0) {
        out.appendChar(endMark);
        return true;
    }
    const uint32_t low = (1u << pending) - 1;
    const uint32_t filler = static_cast<unsigned char>(out.c_str()[firstOut]) & 31;
    out.appendChar(symbols[(bits & low) | (filler & ~low)]);
    return true;
}

bool decodeFromShortAlphabet(PString& out, const char* text, const char* end)
{
    if (text == end)
        return true;
    const SymbolIndex encoded(AppConnectSettings::get("alphabet32"));
    const char* clear = AppConnectSettings::get("alphabet64");
    const size_t length = static_cast<size_t>(end - text);
    const char* p = end - 1;
    uint32_t bits = 0;
    int pending = 0;
    if (*p != endMark) {
        int index = encoded.find(*p);
        if (index < 0)
            return false;
        pending = static_cast<int>((length - 1) % 6);
        bits = static_cast<uint32_t>(index) & ((1u << pending) - 1);
    }
    while (p != text) {
        int index = encoded.find(*--p);
        if (index < 0)
            return false;
        bits = (bits << 5) | static_cast<uint32_t>(index);
        pending += 5;
        if (pending >= 6) {
            pending -= 6;
            out.appendChar(clear[bits >> pending]);
            bits &= (1u << pending) - 1;
        }
    }
    return pending == 0;
}

bool decodeFibreValue(PString& out, const char* value)
{
    out.clear();
    if (decodeFromShortAlphabet(out, value, value + strlen(value)))
        return true;
    out.clear();
    return false;
}
