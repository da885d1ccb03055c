#include "plib/pstringencoding.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/enctestutil.h"

namespace
{
enum Kind
{
    Ascii,
    Win1252,
    Utf8,
    PStringX,
};

const Kind allKinds[] = {Ascii, Win1252, Utf8, PStringX};

std::unique_ptr<PStringEncoding> makeEncoding(Kind kind, uint8_t flags = 0, uint16_t defaultChar = 0)
{
    switch (kind) {
    case Ascii:
        return std::make_unique<PStringEncodingAscii>(flags, defaultChar);
    case Win1252:
        return std::make_unique<PStringEncodingWin1252>(flags, defaultChar);
    case Utf8:
        return std::make_unique<PStringEncodingUtf8>(flags, defaultChar);
    case PStringX:
        return std::make_unique<PStringEncodingPStringX>(flags, defaultChar);
    }
    return nullptr;
}

constexpr uint8_t nullError = PStringEncoding::flagNullError;
constexpr uint8_t nullReplace = PStringEncoding::flagNullReplace;
constexpr uint8_t unknownError = PStringEncoding::flagUnknownError;
constexpr uint8_t unknownReplace = PStringEncoding::flagUnknownReplace;
constexpr uint8_t passThrough = PStringEncoding::flagPassThrough;

// The Windows-1252 decode table against the C library's converter.
TEST(Win1252Tables, DecodeTableIsThePublishedMapping)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1))
        GTEST_SKIP() << "no CP1252 converter";
    auto table = PStringEncodingWin1252::decodeTable();
    int undefined = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        char out[4] = {};
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        uint16_t expected = r == static_cast<size_t>(-1)
                                ? 0
                                : static_cast<uint16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
        undefined += expected == 0;
        EXPECT_EQ(table[b - 0x80], expected) << std::hex << b;
    }
    iconv_close(cd);
    EXPECT_EQ(undefined, 5);
}

TEST(Win1252Tables, EncodeTableIsTheSortedInverse)
{
    auto encode = PStringEncodingWin1252::encodeTable();
    auto decode = PStringEncodingWin1252::decodeTable();
    EXPECT_EQ(encode.size(), 123u);
    EXPECT_TRUE(std::adjacent_find(encode.begin(), encode.end(), [](auto& a, auto& b) { return a.ch >= b.ch; }) ==
                encode.end());
    for (const PCodePageEntry& e : encode) {
        ASSERT_GE(e.byte, 0x80);
        EXPECT_EQ(decode[e.byte - 0x80], e.ch);
        EXPECT_EQ(PStringEncodingCodePage::encodeChar(e.ch), e.byte);
    }
    for (unsigned ch = 0xA0; ch <= 0xFF; ++ch)
        EXPECT_EQ(PStringEncodingCodePage::encodeChar(static_cast<uint16_t>(ch)), static_cast<int>(ch));
}

TEST(Win1252Tables, SingleCharacters)
{
    EXPECT_EQ(PStringEncodingCodePage::encodeChar(0x20AC), 0x80);
    EXPECT_EQ(PStringEncodingCodePage::encodeChar(0x0152), 0x8C);
    EXPECT_EQ(PStringEncodingCodePage::encodeChar(0x0100), -1);
    EXPECT_EQ(PStringEncodingCodePage::encodeChar(0x0081), -1);
    EXPECT_EQ(PStringEncodingCodePage::encodeChar('A'), 'A');
    EXPECT_EQ(PStringEncodingCodePage::encodeChar(0), 0);

    std::string in = hexBytes("80 81 41 00 E9");
    uint16_t units[8] = {};
    uint16_t* out = units;
    const char* pos = in.data();
    EXPECT_EQ(PStringEncodingCodePage::decodeChars(out, units + 8, pos, in.data() + in.size()), 4u);
    EXPECT_EQ(pos, in.data() + in.size());
    EXPECT_EQ(std::vector<uint16_t>(units, out), (std::vector<uint16_t>{0x20AC, 0x41, 0x00, 0xE9}));
}

TEST(Win1252Tables, FullOutputSwallowsNoInput)
{
    std::string in = "AB";
    uint16_t unit = 0;
    uint16_t* out = &unit;
    const char* pos = in.data();
    EXPECT_EQ(PStringEncodingCodePage::decodeChars(out, &unit + 1, pos, in.data() + 2), 1u);
    EXPECT_EQ(pos, in.data() + 1);
    EXPECT_EQ(PStringEncodingCodePage::decodeChars(out, &unit + 1, pos, in.data() + 2), 0u);
    EXPECT_EQ(pos, in.data() + 1);
}

struct AppendCase
{
    const char* name;
    Kind kind;
    uint8_t flags;
    uint16_t defaultChar;
    const char* startHex;
    unsigned ch;
    const char* expectedHex; // bytes after the call (also when it raises)
    const char* error;       // message of the PInternalError raised, or null
};

const AppendCase appendCases[] = {
    // Windows-1252
    {"CpAscii", Win1252, 0, 0, "", 'A', "41", nullptr},
    {"CpLatin1", Win1252, 0, 0, "", 0xE9, "E9", nullptr},
    {"CpEuro", Win1252, 0, 0, "", 0x20AC, "80", nullptr},
    {"CpOE", Win1252, 0, 0, "", 0x0152, "8C", nullptr},
    {"CpUnknownDropped", Win1252, 0, 0, "41", 0x0100, "41", nullptr},
    {"CpUndefinedByteIsUnknown", Win1252, 0, 0, "", 0x0081, "", nullptr},
    {"CpUnknownReplaced", Win1252, unknownReplace, '?', "", 0x0100, "3F", nullptr},
    {"CpUnknownReplacedByCodePageChar", Win1252, unknownReplace, 0x20AC, "", 0x0100, "80", nullptr},
    {"CpUnknownReplacementUnknownGivesFF", Win1252, unknownReplace, 0x0100, "", 0x4E2D, "FF", nullptr},
    {"CpUnknownErrorFirst", Win1252, unknownError | unknownReplace, '?', "41", 0x0100, "41",
     "PStringEncodingCodePage: unknown character"},
    {"CpNullDropped", Win1252, 0, 0, "41", 0, "41", nullptr},
    {"CpNullError", Win1252, nullError | nullReplace, '?', "", 0, "", "PStringEncodingCodePage: unexpected NULL character"},
    {"CpNullReplaced", Win1252, nullReplace, '?', "", 0, "3F", nullptr},
    {"CpNullReplacementUnknownDropped", Win1252, nullReplace, 0x0100, "", 0, "", nullptr},
    {"CpNullReplacementUnknownReplaced", Win1252, nullReplace | unknownReplace, 0x0100, "", 0, "FF", nullptr},
    {"CpHighBitsCut", Win1252, 0, 0, "", 0x10041, "41", nullptr},
    // ASCII
    {"AsciiPrintable", Ascii, 0, 0, "", 'z', "7A", nullptr},
    {"AsciiDel", Ascii, 0, 0, "", 0x7F, "7F", nullptr},
    {"AsciiTabDropped", Ascii, 0, 0, "41", '\t', "41", nullptr},
    {"AsciiLineFeedDropped", Ascii, 0, 0, "", '\n', "", nullptr},
    {"AsciiTabPassedThrough", Ascii, passThrough, 0, "", '\t', "09", nullptr},
    {"AsciiPassThroughLowByte", Ascii, passThrough | unknownError, 0, "", 0x20AC, "AC", nullptr},
    {"AsciiPassThroughLowByteZero", Ascii, passThrough, 0, "", 0x0100, "", nullptr},
    {"AsciiUnknownReplaced", Ascii, unknownReplace, '?', "", 0xE9, "3F", nullptr},
    {"AsciiUnknownReplacedLowByte", Ascii, unknownReplace, 0x0141, "", 0xE9, "41", nullptr},
    {"AsciiUnknownError", Ascii, unknownError, 0, "41", 0xE9, "41", "PStringEncodingAscii: unknown character"},
    {"AsciiNullError", Ascii, nullError, 0, "", 0, "", "PStringEncodingAscii: unexpected NULL character"},
    {"AsciiNullReplaced", Ascii, nullReplace, '_', "", 0, "5F", nullptr},
    // UTF-8
    {"Utf8OneByte", Utf8, 0, 0, "", 'A', "41", nullptr},
    {"Utf8TwoBytes", Utf8, 0, 0, "", 0xE9, "C3 A9", nullptr},
    {"Utf8ThreeBytes", Utf8, 0, 0, "", 0x4E2D, "E4 B8 AD", nullptr},
    {"Utf8Surrogate", Utf8, 0, 0, "", 0xD800, "ED A0 80", nullptr},
    {"Utf8UnitOnly", Utf8, 0, 0, "", 0x1F600, "EF 98 80", nullptr},
    {"Utf8NullDropped", Utf8, 0, 0, "", 0, "", nullptr},
    {"Utf8NullError", Utf8, nullError, 0, "", 0, "", "PStringEncodingUtf8: unexpected NULL character"},
    {"Utf8NullReplaced", Utf8, nullReplace, 0xE9, "", 0, "C3 A9", nullptr},
    // PStringX
    {"XWin1252Form", PStringX, 0, 0, "", 0xE9, "E9", nullptr},
    {"XConvertsToUtf8Form", PStringX, 0, 0, "E9", 0x0100, "10 C3 A9 C4 80", nullptr},
    {"XStaysInUtf8Form", PStringX, 0, 0, "10 C4 80", 0xE9, "10 C4 80 C3 A9", nullptr},
    {"XNullDropped", PStringX, 0, 0, "", 0, "", nullptr},
    {"XNullError", PStringX, nullError, 0, "", 0, "", "PStringEncodingPStringX: unexpected NULL character"},
    {"XNullReplaced", PStringX, nullReplace, 0x20AC, "", 0, "80", nullptr},
};

class EncodingAppend : public testing::TestWithParam<AppendCase>
{
};

TEST_P(EncodingAppend, AppendsOneCharacter)
{
    const AppendCase& c = GetParam();
    std::unique_ptr<PStringEncoding> enc = makeEncoding(c.kind, c.flags, c.defaultChar);
    PString out(hexBytes(c.startHex).c_str());
    if (c.error) {
        try {
            enc->append(out, c.ch);
            ADD_FAILURE() << "no error raised";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), c.error);
        }
    }
    else
        enc->append(out, c.ch);
    EXPECT_EQ(toHex(out), toHex(hexBytes(c.expectedHex)));
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingAppend, testing::ValuesIn(appendCases),
                         [](const testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

struct ParserCase
{
    const char* name;
    Kind kind;
    const char* hex;
    bool bounded;
    std::vector<int> results; // nextChar until the first result of 0 or below
};

const ParserCase parserCases[] = {
    {"AsciiText", Ascii, "41 7F", false, {0x41, 0x7F, 0}},
    {"AsciiHighByteIsError", Ascii, "E9", false, {-23}},
    {"AsciiBounded", Ascii, "41 42", true, {0x41, 0x42, 0}},
    {"CpText", Win1252, "41 80 81 E9", false, {0x41, 0x20AC, 0xE9, 0}},
    {"CpOnlyUndefinedLeft", Win1252, "41 8D 81", false, {0x41, -2}},
    {"CpSingleUndefined", Win1252, "8D", true, {-2}},
    {"CpEmpty", Win1252, "", false, {0}},
    {"CpZeroEndsRange", Win1252, "41 00 42", true, {0x41, 0}},
    {"Utf8Text", Utf8, "61 C3 A9 E4 B8 AD", false, {0x61, 0xE9, 0x4E2D, 0}},
    {"Utf8BadSequence", Utf8, "61 C3 28", false, {0x61, -2}},
    {"Utf8CutOff", Utf8, "61 C3", true, {0x61, -1}},
    {"Utf8WholeValue", Utf8, "F0 9F 98 80", false, {0x1F600, 0}},
    {"XUtf8Form", PStringX, "10 C3 A9 41", false, {0xE9, 0x41, 0}},
    {"XWin1252Form", PStringX, "E9 41", false, {0xE9, 0x41, 0}},
    {"XMarkerOnly", PStringX, "10", false, {0}},
    {"XUndefinedByte", PStringX, "81", false, {-2}},
    {"XEmpty", PStringX, "", true, {0}},
    {"XUtf8FormBoundedCut", PStringX, "10 E4 B8", true, {-1}},
};

class EncodingParser : public testing::TestWithParam<ParserCase>
{
};

TEST_P(EncodingParser, ReadsCharactersUntilTheEndOrAnError)
{
    const ParserCase& c = GetParam();
    std::string bytes = hexBytes(c.hex);
    ExactBuffer buffer(bytes);
    std::unique_ptr<PStringEncoding> enc = makeEncoding(c.kind);
    PStringEncoding::StringParser holder;
    enc->_createParser(holder);
    if (c.bounded)
        holder->init(buffer.begin(), buffer.end());
    else
        holder->init(bytes.c_str(), nullptr);
    std::vector<int> results;
    int r;
    do
        results.push_back(r = holder->nextChar());
    while (r > 0 && results.size() < 20);
    EXPECT_EQ(results, c.results);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingParser, testing::ValuesIn(parserCases),
                         [](const testing::TestParamInfo<ParserCase>& info) { return info.param.name; });

TEST(EncodingParser, LivesInTheHolderAndClonesWithItsPosition)
{
    for (Kind kind : allKinds) {
        SCOPED_TRACE(kind);
        std::unique_ptr<PStringEncoding> enc = makeEncoding(kind);
        PStringEncoding::StringParser holder;
        enc->_createParser(holder);
        const char* self = reinterpret_cast<const char*>(&holder);
        const char* parser = reinterpret_cast<const char*>(holder.get());
        EXPECT_TRUE(parser >= self && parser < self + sizeof holder) << "parser allocated outside the holder";

        holder->init("AB", nullptr);
        EXPECT_EQ(holder->nextChar(), 'A');
        PStringEncoding::StringParser copy;
        holder->cloneInto(copy);
        EXPECT_EQ(copy->comparePosition(*holder.get()), 0);
        EXPECT_EQ(copy->nextChar(), 'B');
        EXPECT_EQ(copy->comparePosition(*holder.get()), 1);
        EXPECT_EQ(holder->comparePosition(*copy.get()), -1);
        EXPECT_EQ(holder->nextChar(), 'B');
        EXPECT_EQ(copy->nextChar(), 0);
    }
}

TEST(EncodingParser, NullTextReadsAsEmpty)
{
    for (Kind kind : allKinds) {
        std::unique_ptr<PStringEncoding> enc = makeEncoding(kind);
        PStringEncoding::StringParser holder;
        enc->_createParser(holder);
        holder->init(nullptr, nullptr);
        EXPECT_EQ(holder->nextChar(), 0) << kind;
    }
}

struct LengthCase
{
    Kind kind;
    const char* hex;
    int length;
};

const LengthCase lengthCases[] = {
    {PStringX, "10 C3 A9 41", 2}, {PStringX, "E9 41", 2}, {PStringX, "10", 0},   {Utf8, "61 C3 A9 E4 B8 AD", 3},
    {Utf8, "61 62 FF 63", 2},     {Win1252, "81 41", 2},  {Ascii, "E9 41 42", 3}, {Ascii, "", 0},
};

TEST(EncodingCharLength, CountsCharacters)
{
    for (const LengthCase& c : lengthCases)
        EXPECT_EQ(makeEncoding(c.kind)->charLength(hexBytes(c.hex).c_str()), c.length) << c.kind << " " << c.hex;
}

TEST(EncodingObjects, CloneKeepsClassAndSettings)
{
    for (Kind kind : allKinds) {
        SCOPED_TRACE(kind);
        std::unique_ptr<PStringEncoding> enc = makeEncoding(kind, nullReplace, '#');
        std::unique_ptr<PStringEncoding> copy = enc->clone();
        EXPECT_EQ(typeid(*copy), typeid(*enc));
        EXPECT_EQ(copy->traits, 0x0F);
        EXPECT_EQ(copy->flags, nullReplace);
        EXPECT_EQ(copy->defaultChar, '#');
        PString a, b;
        enc->append(a, 0);
        copy->append(b, 0);
        EXPECT_STREQ(b.c_str(), "#");
        EXPECT_STREQ(a.c_str(), b.c_str());
        EXPECT_EQ(copy->compare("a", "b"), 0);
        EXPECT_EQ(copy->compareIgnoreCase("a", "b"), 0);
    }
}

struct FormatCase
{
    const char* name;
    Kind kind;
    const char* outHex;
    const char* fmtHex;
    std::vector<const char*> argsHex;
    const char* expectedHex;
};

// "%1-%l0%" with AB and cd, written once as bytes.
const char* const selectorsFmt = "25 31 2D 25 6C 30 25";

const FormatCase formatCases[] = {
    {"CpSelectors", Win1252, "", selectorsFmt, {"41 42", "63 64"}, "63 64 2D 61 62"},
    {"CpPercent", Win1252, "", "61 25 25 62", {}, "61 25 62"},
    {"CpMissingArgument", Win1252, "", "5B 25 39 5D", {"41", "42"}, "5B 5D"},
    {"CpUnknownSelector", Win1252, "", "5B 25 78 5D", {"41"}, "5B 5D"},
    {"CpZeroAfterLower", Win1252, "", "61 25 6C", {"41"}, "61"},
    {"CpUpperLowerMark", Win1252, "", "25 4C 30", {"41 42"}, "61 62"},
    {"CpAsciiLowerOnly", Win1252, "", "25 6C 30", {"C9 54"}, "C9 74"},
    {"CpAppendsToOut", Win1252, "3E", "25 30", {"E9"}, "3E E9"},
    {"CpArgumentReused", Win1252, "", "25 30 25 30", {"78"}, "78 78"},
    {"Utf8Selectors", Utf8, "", selectorsFmt, {"41 42", "63 64"}, "63 64 2D 61 62"},
    {"Utf8UnicodeLower", Utf8, "", "25 6C 30", {"C3 89 D0 96 54"}, "C3 A9 D0 B6 74"},
    {"Utf8FormatEndsAtError", Utf8, "", "61 62 FF 25 30", {"78"}, "61 62"},
    {"Utf8ArgumentEndsAtError", Utf8, "", "25 30 21", {"78 C3 28 79"}, "78 21"},
    {"Utf8SupplementaryKept", Utf8, "", "25 30", {"F0 9F 98 80"}, "F0 9F 98 80"},
    {"XByteForm", PStringX, "", selectorsFmt, {"41 42", "63 64"}, "63 64 2D 61 62"},
    {"XByteFormAsciiLower", PStringX, "", "25 6C 30", {"C9"}, "C9"},
    {"XByteFormKeepsUndefined", PStringX, "", "81 25 30", {"41"}, "81 41"},
    {"XCharFormByArgument", PStringX, "", "C9 20 25 30", {"10 E4 B8 AD"}, "10 C3 89 20 E4 B8 AD"},
    {"XCharFormByFormat", PStringX, "", "10 25 30 C3 A9", {"80"}, "80 E9"},
    {"XCharFormByOut", PStringX, "10", "E9", {}, "10 C3 A9"},
    {"XCharFormUnicodeLower", PStringX, "", "25 6C 30", {"10 C3 89"}, "E9"},
    {"XCharFormDropsUndefined", PStringX, "", "81 25 30", {"10 41"}, "41"},
    {"XSupplementaryConverts", PStringX, "E9", "25 30", {"10 F0 9F 98 80"}, "10 C3 A9 F0 9F 98 80"},
};

class EncodingFormat : public testing::TestWithParam<FormatCase>
{
};

TEST_P(EncodingFormat, ReplacesSelectors)
{
    const FormatCase& c = GetParam();
    std::vector<std::string> args;
    for (const char* a : c.argsHex)
        args.push_back(hexBytes(a));
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    PString out(hexBytes(c.outHex).c_str());
    makeEncoding(c.kind)->format(out, hexBytes(c.fmtHex).c_str(), static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(toHex(out), toHex(hexBytes(c.expectedHex)));
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingFormat, testing::ValuesIn(formatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(EncodingFormat, AsciiIsNotSupported)
{
    PStringEncodingAscii ascii;
    PString out;
    const char* args[] = {"a"};
    try {
        ascii.format(out, "%0", 1, args);
        FAIL() << "no assertion raised";
    } catch (const PAssert& e) {
        EXPECT_EQ(std::string(e.message()).rfind("Assertion failed: , file ", 0), 0u) << e.message();
    }
}

// Random bytes through every parser, bounded and zero-terminated: reading stops inside the text.
TEST(EncodingParser, MalformedInputNeverReadsPastTheText)
{
    std::mt19937 random(109);
    std::uniform_int_distribution<int> byte(0x00, 0xFF);
    for (int i = 0; i < 2000; ++i) {
        std::string s(1 + i % 7, 0);
        for (char& ch : s)
            ch = static_cast<char>(byte(random));
        if (i % 4 == 0)
            s[0] = 0x10;
        ExactBuffer buffer(s);
        for (Kind kind : allKinds) {
            std::unique_ptr<PStringEncoding> enc = makeEncoding(kind);
            for (bool bounded : {true, false}) {
                PStringEncoding::StringParser holder;
                enc->_createParser(holder);
                holder->init(bounded ? buffer.begin() : s.c_str(), bounded ? buffer.end() : nullptr);
                int n = 0;
                while (holder->nextChar() > 0)
                    ASSERT_LT(++n, 10);
            }
            enc->charLength(s.c_str());
        }
    }
}
} // namespace
