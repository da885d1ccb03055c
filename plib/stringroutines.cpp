#include "plib/stringroutines.h"

#include <algorithm>
#include <array>

namespace
{
// One row of the lower-case mapping: every step-th code point from first to last maps to itself
// plus delta.
struct CaseRange
{
    uint16_t first;
    uint16_t last;
    uint16_t step;
    int16_t delta;
};

constexpr CaseRange lowerCaseRanges[] = {
    {0x0041, 0x005A, 1, 32},     {0x00C0, 0x00D6, 1, 32},    {0x00D8, 0x00DE, 1, 32},
    {0x0100, 0x012E, 2, 1},      {0x0132, 0x0136, 2, 1},     {0x0139, 0x0147, 2, 1},
    {0x014A, 0x0176, 2, 1},      {0x0178, 0x0178, 1, -121},  {0x0179, 0x017D, 2, 1},
    {0x0181, 0x0181, 1, 210},    {0x0182, 0x0184, 2, 1},     {0x0186, 0x0186, 1, 206},
    {0x0187, 0x0187, 1, 1},      {0x0189, 0x018A, 1, 205},   {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 1, 79},     {0x018F, 0x018F, 1, 202},   {0x0190, 0x0190, 1, 203},
    {0x0191, 0x0191, 1, 1},      {0x0193, 0x0193, 1, 205},   {0x0194, 0x0194, 1, 207},
    {0x0196, 0x0196, 1, 211},    {0x0197, 0x0197, 1, 209},   {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 1, 211},    {0x019D, 0x019D, 1, 213},   {0x019F, 0x019F, 1, 214},
    {0x01A0, 0x01A4, 2, 1},      {0x01A7, 0x01A7, 1, 1},     {0x01A9, 0x01A9, 1, 218},
    {0x01AC, 0x01AC, 1, 1},      {0x01AE, 0x01AE, 1, 218},   {0x01AF, 0x01AF, 1, 1},
    {0x01B1, 0x01B2, 1, 217},    {0x01B3, 0x01B5, 2, 1},     {0x01B7, 0x01B7, 1, 219},
    {0x01B8, 0x01B8, 1, 1},      {0x01BC, 0x01BC, 1, 1},     {0x01C4, 0x01C4, 1, 2},
    {0x01C5, 0x01C5, 1, 1},      {0x01C7, 0x01C7, 1, 2},     {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 1, 2},      {0x01CB, 0x01DB, 2, 1},     {0x01DE, 0x01EE, 2, 1},
    {0x01F1, 0x01F1, 1, 2},      {0x01F2, 0x01F4, 2, 1},     {0x01F6, 0x01F6, 1, -97},
    {0x01F7, 0x01F7, 1, -56},    {0x01F8, 0x021E, 2, 1},     {0x0220, 0x0220, 1, -130},
    {0x0222, 0x0232, 2, 1},      {0x023A, 0x023A, 1, 10795}, {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, 1, -163},   {0x023E, 0x023E, 1, 10792}, {0x0241, 0x0241, 1, 1},
    {0x0243, 0x0243, 1, -195},   {0x0244, 0x0244, 1, 69},    {0x0245, 0x0245, 1, 71},
    {0x0246, 0x024E, 2, 1},      {0x0386, 0x0386, 1, 38},    {0x0388, 0x038A, 1, 37},
    {0x038C, 0x038C, 1, 64},     {0x038E, 0x038F, 1, 63},    {0x0391, 0x03A1, 1, 32},
    {0x03A3, 0x03AB, 1, 32},     {0x03E2, 0x03EE, 2, 1},     {0x03F7, 0x03F7, 1, 1},
    {0x03FA, 0x03FA, 1, 1},      {0x0400, 0x040F, 1, 80},    {0x0410, 0x042F, 1, 32},
    {0x0460, 0x0480, 2, 1},      {0x048A, 0x04BE, 2, 1},     {0x04C1, 0x04CD, 2, 1},
    {0x04D0, 0x0512, 2, 1},      {0x0531, 0x0556, 1, 48},    {0x10A0, 0x10C5, 1, 7264},
    {0x1E00, 0x1E94, 2, 1},      {0x1EA0, 0x1EF8, 2, 1},     {0x1F08, 0x1F0F, 1, -8},
    {0x1F18, 0x1F1D, 1, -8},     {0x1F28, 0x1F2F, 1, -8},    {0x1F38, 0x1F3F, 1, -8},
    {0x1F48, 0x1F4D, 1, -8},     {0x1F59, 0x1F5F, 2, -8},    {0x1F68, 0x1F6F, 1, -8},
    {0x1F88, 0x1F8F, 1, -8},     {0x1F98, 0x1F9F, 1, -8},    {0x1FA8, 0x1FAF, 1, -8},
    {0x1FB8, 0x1FB9, 1, -8},     {0x1FBA, 0x1FBB, 1, -74},   {0x1FBC, 0x1FBC, 1, -9},
    {0x1FC8, 0x1FCB, 1, -86},    {0x1FCC, 0x1FCC, 1, -9},    {0x1FD8, 0x1FD9, 1, -8},
    {0x1FDA, 0x1FDB, 1, -100},   {0x1FE8, 0x1FE9, 1, -8},    {0x1FEA, 0x1FEB, 1, -112},
    {0x1FEC, 0x1FEC, 1, -7},     {0x1FF8, 0x1FF9, 1, -128},  {0x1FFA, 0x1FFB, 1, -126},
    {0x1FFC, 0x1FFC, 1, -9},     {0x24B6, 0x24CF, 1, 26},    {0x2C00, 0x2C2E, 1, 48},
    {0x2C60, 0x2C60, 1, 1},      {0x2C62, 0x2C62, 1, -10743}, {0x2C63, 0x2C63, 1, -3814},
    {0x2C64, 0x2C64, 1, -10727}, {0x2C67, 0x2C6B, 2, 1},     {0x2C75, 0x2C75, 1, 1},
    {0x2C80, 0x2CE2, 2, 1},      {0xFF21, 0xFF3A, 1, 32},
};

// Title-case digraphs: they lower-case like their capital form but are nobody's upper case.
constexpr uint16_t titleCaseDigraphs[] = {0x01C5, 0x01C8, 0x01CB, 0x01F2};

constexpr size_t lowerCaseCount()
{
    size_t n = 0;
    for (const CaseRange& r : lowerCaseRanges)
        n += (r.last - r.first) / r.step + 1;
    return n;
}

constexpr bool isTitleCaseDigraph(uint16_t unit)
{
    return std::find(std::begin(titleCaseDigraphs), std::end(titleCaseDigraphs), unit) != std::end(titleCaseDigraphs);
}

constexpr bool bySource(const PUnicodeCasePair& a, const PUnicodeCasePair& b)
{
    return a.from < b.from;
}

using LowerTable = std::array<PUnicodeCasePair, lowerCaseCount()>;
using UpperTable = std::array<PUnicodeCasePair, lowerCaseCount() - std::size(titleCaseDigraphs)>;

constexpr LowerTable buildLowerCaseTable()
{
    LowerTable table{};
    size_t i = 0;
    for (const CaseRange& r : lowerCaseRanges)
        for (unsigned c = r.first; c <= r.last; c += r.step)
            table[i++] = {static_cast<uint16_t>(c), static_cast<uint16_t>(static_cast<int>(c) + r.delta)};
    std::sort(table.begin(), table.end(), bySource);
    return table;
}

constexpr LowerTable lowerTable = buildLowerCaseTable();

constexpr UpperTable buildUpperCaseTable()
{
    UpperTable table{};
    size_t i = 0;
    for (const PUnicodeCasePair& pair : lowerTable)
        if (!isTitleCaseDigraph(pair.from))
            table[i++] = {pair.to, pair.from};
    std::sort(table.begin(), table.end(), bySource);
    return table;
}

constexpr UpperTable upperTable = buildUpperCaseTable();

uint16_t mapUnit(std::span<const PUnicodeCasePair> table, uint16_t unit)
{
    auto it = std::lower_bound(table.begin(), table.end(), PUnicodeCasePair{unit, 0}, bySource);
    return it != table.end() && it->from == unit ? it->to : unit;
}

// Lead-byte marks and the first value that no longer fits, by sequence length.
struct Utf8Form
{
    uint32_t limit;
    unsigned char lead;
};

constexpr Utf8Form utf8Forms[] = {
    {0x80, 0x00}, {0x800, 0xC0}, {0x10000, 0xE0}, {0x200000, 0xF0}, {0x4000000, 0xF8}, {0x80000000, 0xFC},
};

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void rebuildCase(PString& s, uint16_t (*map)(uint16_t))
{
    PString out;
    const char* pos = s.c_str();
    for (int c; (c = PUtf8::nextChar(pos, nullptr)) > 0;)
        PUtf8::appendChar(out, c > 0xFFFF ? static_cast<uint32_t>(c) : map(static_cast<uint16_t>(c)));
    s.swap(out);
}
}

int PUtf8::nextChar(const char*& pos, const char* end)
{
    if ((end && pos >= end) || *pos == 0)
        return 0;
    const char* lead = pos;
    unsigned c = static_cast<unsigned char>(*pos++);
    if (c < 0x80)
        return static_cast<int>(c);
    int len;
    if ((c & 0xE0) == 0xC0)
        len = 2;
    else if ((c & 0xF0) == 0xE0)
        len = 3;
    else if ((c & 0xF8) == 0xF0)
        len = 4;
    else if ((c & 0xFC) == 0xF8)
        len = 5;
    else if ((c & 0xFE) == 0xFC)
        len = 6;
    else
        return -2;
    if (end && end - pos < len - 1) {
        pos = lead;
        return -1;
    }
    uint32_t value = c & (0x7Fu >> len);
    for (int i = 1; i < len; ++i) {
        unsigned b = static_cast<unsigned char>(*pos);
        if ((b & 0xC0) != 0x80) {
            // A terminating zero is never stepped over, so a caller that reads on stays in the text;
            // inside a bounded range a zero byte is consumed like any other bad byte.
            if (b != 0 || end)
                ++pos;
            return -2;
        }
        ++pos;
        value = (value << 6) | (b & 0x3F);
    }
    return static_cast<int>(value);
}

int PUtf8::charSize(uint32_t value)
{
    for (size_t i = 0; i < std::size(utf8Forms); ++i)
        if (value < utf8Forms[i].limit)
            return static_cast<int>(i) + 1;
    return 0;
}

bool PUtf8::encode(char*& cursor, const char* bufferEnd, uint32_t value)
{
    int n = charSize(value);
    if (n == 0)
        return true;
    if (bufferEnd - cursor < n)
        return false;
    for (int i = n - 1; i > 0; --i) {
        cursor[i] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
    }
    cursor[0] = static_cast<char>(utf8Forms[n - 1].lead | value);
    cursor += n;
    return true;
}

bool PUtf8::isValid(const char* text, const char* end)
{
    int c;
    while ((c = nextChar(text, end)) > 0) {
    }
    return c == 0;
}

int PUtf8::length(const char* text)
{
    int n = 0;
    while (nextChar(text, nullptr) > 0)
        ++n;
    return n;
}

const char* PUtf8::skipChars(const char* text, int n)
{
    for (; n > 0; --n) {
        const char* next = text;
        if (nextChar(next, nullptr) <= 0)
            break;
        text = next;
    }
    return text;
}

int PUtf8::charAt(const char* text, int n)
{
    const char* pos = skipChars(text, n);
    int c = nextChar(pos, nullptr);
    return c < 0 ? 0 : c;
}

const char* PUtf8::ltrim(const char* text)
{
    // Spaces and tabs are single bytes that never occur inside a multi-byte sequence.
    return PString::ltrim(text);
}

const char* PUtf8::rtrim(const char* text)
{
    return PString::rtrim(text);
}

void PUtf8::truncate(PString& s, int n)
{
    if (n <= 0) {
        s.clear();
        return;
    }
    size_t keep = static_cast<size_t>(skipChars(s.c_str(), n) - s.c_str());
    if (keep < s.length()) {
        s.p[keep] = 0;
        s.sz = keep + 1;
    }
}

void PUtf8::assign(PString& s, const char* begin, const char* end)
{
    if (end)
        s.assignN(begin, end - begin);
    else
        s.assign(begin);
}

void PUtf8::append(PString& s, const char* begin, const char* end)
{
    if (end)
        s.appendN(begin, end - begin);
    else
        s.append(begin);
}

void PUtf8::appendChar(PString& s, uint32_t value)
{
    char buf[8];
    char* cursor = buf;
    encode(cursor, buf + sizeof buf, value);
    s.appendN(buf, cursor - buf);
}

void PUtf8::toUpper(PString& s)
{
    rebuildCase(s, PUnicode::toUpper);
}

void PUtf8::toLower(PString& s)
{
    rebuildCase(s, PUnicode::toLower);
}

uint16_t PUnicode::toLower(uint16_t unit)
{
    return mapUnit(lowerTable, unit);
}

uint16_t PUnicode::toUpper(uint16_t unit)
{
    return mapUnit(upperTable, unit);
}

std::span<const PUnicodeCasePair> PUnicode::lowerCaseTable()
{
    return lowerTable;
}

std::span<const PUnicodeCasePair> PUnicode::upperCaseTable()
{
    return upperTable;
}

void splitString(const char* text, std::vector<PString>& items, char separator, bool keepEmpty, bool trim)
{
    if (!text)
        return;
    if (!*text) {
        if (keepEmpty)
            items.emplace_back();
        return;
    }
    for (const char* begin = text;; ++begin) {
        const char* end = begin;
        while (*end && *end != separator)
            ++end;
        const char* next = end;
        if (trim) {
            while (begin < end && isBlank(*begin))
                ++begin;
            while (end > begin && isBlank(end[-1]))
                --end;
        }
        if (begin < end || keepEmpty)
            items.emplace_back(begin, end);
        if (!*next)
            return;
        begin = next;
    }
}

bool extractBracketed(const char* text, std::vector<PString>& groups, PString& error, bool allowNested)
{
    if (!text || !*text) {
        error.assign("empty string");
        return false;
    }
    int depth = 0;
    const char* start = text;
    for (const char* p = text; *p; ++p) {
        if (*p == '(') {
            if (depth == 0)
                start = p + 1;
            else if (!allowNested) {
                error.assign("nested left bracket: '").append(p).appendChar('\'');
                return false;
            }
            ++depth;
        }
        else if (*p == ')') {
            if (depth == 0) {
                error.assign("not balanced right bracket: '").append(p).appendChar('\'');
                return false;
            }
            if (depth == 1 && p > start)
                groups.emplace_back(start, p);
            --depth;
        }
    }
    if (depth != 0) {
        error.assign("ended with open bracket");
        return false;
    }
    return true;
}
