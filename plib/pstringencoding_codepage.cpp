#include <algorithm>
#include <array>
#include <cstring>

#include "plib/perror.h"
#include "plib/pstringencoding.h"

namespace
{
constexpr std::array<uint16_t, 128> win1252Decode = {
    // 0x80..0x9F: the Windows additions; 0 marks the five undefined bytes
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000,
    0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x0000, 0x017E, 0x0178,
    // 0xA0..0xFF: Latin-1
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD,
    0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
    0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5,
    0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3,
    0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr bool byCharacter(const PCodePageEntry& a, const PCodePageEntry& b)
{
    return a.ch < b.ch;
}

// The inverse of the decode table, sorted by character.
constexpr std::array<PCodePageEntry, 123> buildWin1252Encode()
{
    std::array<PCodePageEntry, 123> table{};
    size_t n = 0;
    for (size_t i = 0; i < win1252Decode.size(); ++i)
        if (win1252Decode[i] != 0)
            table[n++] = {win1252Decode[i], static_cast<uint16_t>(0x80 + i)};
    std::sort(table.begin(), table.end(), byCharacter);
    return table;
}

constexpr std::array<PCodePageEntry, 123> win1252Encode = buildWin1252Encode();

// Bytes below 0x80 (zero included) are their own unit, the others go through the table; a table
// value of 0 (undefined byte) is consumed and gives nothing. The output bound is tested before a
// byte is taken, so a full output never swallows input.
size_t decodeBytes(const uint16_t* table, uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd)
{
    size_t n = 0;
    while (in < inEnd && out < outEnd) {
        unsigned b = static_cast<unsigned char>(*in++);
        uint16_t unit = b < 0x80 ? static_cast<uint16_t>(b) : table[b - 0x80];
        if (b < 0x80 || unit != 0) {
            *out++ = unit;
            ++n;
        }
    }
    return n;
}

class _CodePageStringParserImpl : public _PStringParserImplT<_CodePageStringParserImpl>
{
public:
    explicit _CodePageStringParserImpl(const uint16_t* decodeTable_) : decodeTable(decodeTable_) {}

    void init(const char* begin, const char* end_) override
    {
        pos = begin ? begin : "";
        end = end_ && begin ? end_ : pos + strlen(pos);
    }

    // 0 at the end, -2 when only undefined bytes were left.
    int nextChar() override
    {
        if (pos >= end)
            return 0;
        uint16_t unit;
        uint16_t* out = &unit;
        return decodeBytes(decodeTable, out, out + 1, pos, end) ? unit : -2;
    }

private:
    const uint16_t* decodeTable;
};

int lookup(const PCodePageEntry* begin, const PCodePageEntry* end, unsigned ch)
{
    const PCodePageEntry* it = std::lower_bound(begin, end, PCodePageEntry{static_cast<uint16_t>(ch), 0}, byCharacter);
    return it != end && it->ch == ch ? it->byte : -1;
}
}

std::span<const uint16_t, 128> PStringEncodingWin1252::decodeTable()
{
    return win1252Decode;
}

std::span<const PCodePageEntry, 123> PStringEncodingWin1252::encodeTable()
{
    return win1252Encode;
}

PStringEncodingWin1252::PStringEncodingWin1252(uint8_t flags_, uint16_t defaultChar_)
    : PStringEncodingCodePage(flags_, defaultChar_, win1252Decode.data(), win1252Encode.data(),
                              win1252Encode.data() + win1252Encode.size())
{
}

std::unique_ptr<PStringEncoding> PStringEncodingWin1252::clone() const
{
    return std::make_unique<PStringEncodingWin1252>(*this);
}

size_t PStringEncodingCodePage::decodeChars(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd)
{
    return decodeBytes(win1252Decode.data(), out, outEnd, in, inEnd);
}

int PStringEncodingCodePage::encodeChar(uint16_t unit)
{
    return unit < 0x80 ? unit : lookup(win1252Encode.begin(), win1252Encode.end(), unit);
}

int PStringEncodingCodePage::_encode(unsigned ch) const
{
    return ch < 0x80 ? static_cast<int>(ch) : lookup(_encodeBegin, _encodeEnd, ch);
}

void PStringEncodingCodePage::_createParser(StringParser& holder) const
{
    holder.emplace<_CodePageStringParserImpl>(_decodeTable);
}

void PStringEncodingCodePage::append(PString& out, unsigned ch) const
{
    ch &= 0xFFFF;
    if (ch == 0 && (ch = _nullReplacement("PStringEncodingCodePage: unexpected NULL character")) == 0)
        return;
    int byte = _encode(ch);
    if (byte < 0) {
        byte = _encode(_unknownReplacement("PStringEncodingCodePage: unknown character"));
        // A replacement the code page cannot hold either becomes the last byte.
        if (byte < 0)
            byte = 0xFF;
    }
    out.appendChar(static_cast<char>(byte));
}

int PStringEncodingCodePage::charLength(const char* text) const
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

void PStringEncodingCodePage::format(PString& out, const char* fmt, int argc, const char* const* argv) const
{
    _formatBytes(out, fmt, argc, argv);
}
