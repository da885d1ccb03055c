#include "rovazuz2a/commmsgbody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstring.h"
#include "plib/tests/plogtestutil.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes contentOf(const CommMsgBody& body)
{
    return Bytes(body._readPtr(), body._readPtr() + body._size());
}

// A composed body (offset 100) holding exactly these content bytes.
CommMsgBody bodyOf(const Bytes& bytes)
{
    CommMsgBody body;
    body.clear();
    body._composeFixedBlock(bytes.data(), bytes.size());
    return body;
}

// A body that adopted an exact-size heap block: any read past its end is seen by the sanitizer.
CommMsgBody adoptedBodyOf(const Bytes& bytes)
{
    PBlock block(bytes.size());
    if (!bytes.empty())
        memcpy(block.ptr(), bytes.data(), bytes.size());
    CommMsgBody body;
    body.moveFromPBlock(block);
    return body;
}

int32_t sharedCountOf(const CommMsgBody& body)
{
    int32_t count;
    memcpy(&count, body._getBuf().ptr() + 64, sizeof count);
    return count;
}

CommSrvTime tuesdayAfternoon()
{
    return CommSrvTime{2024, 3, 5, 14, 7, 9, 2};
}

// Encoding

struct EncodingCase
{
    const char* name;
    std::function<void(CommMsgBody&)> compose;
    Bytes wire;
};

const uint8_t threeBytes[] = {0xAA, 0xBB, 0xCC};

const EncodingCase encodingCases[] = {
    {"Byte", [](CommMsgBody& b) { b.composeBYTE(0xFE); }, {0xFE}},
    {"Int8Negative", [](CommMsgBody& b) { b.composeINT8(-2); }, {0xFE}},
    {"BoolTrue", [](CommMsgBody& b) { b.composeBOOL(true); }, {0x01}},
    {"BoolFalse", [](CommMsgBody& b) { b.composeBOOL(false); }, {0x00}},
    {"Uint16", [](CommMsgBody& b) { b.composeUINT16(0x0102); }, {0x01, 0x02}},
    {"Int16Negative", [](CommMsgBody& b) { b.composeINT16(-2); }, {0xFF, 0xFE}},
    {"Uint32", [](CommMsgBody& b) { b.composeUINT32(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
    {"Int32Min", [](CommMsgBody& b) { b.composeINT32(INT32_MIN); }, {0x80, 0x00, 0x00, 0x00}},
    {"Uint64",
     [](CommMsgBody& b) { b.composeUINT64(0x0102030405060708ull); },
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
    {"Int64MinusOne",
     [](CommMsgBody& b) { b.composeINT64(-1); },
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"String", [](CommMsgBody& b) { b.composeString("ab"); }, {'a', 'b', 0}},
    {"EmptyString", [](CommMsgBody& b) { b.composeString(""); }, {0}},
    {"Block", [](CommMsgBody& b) { b.composePBlock(threeBytes, 3); }, {0, 0, 0, 3, 0xAA, 0xBB, 0xCC}},
    {"EmptyBlock", [](CommMsgBody& b) { b.composePBlock(PBlock()); }, {0, 0, 0, 0}},
    {"NestedEmptyBody", [](CommMsgBody& b) { b.composeMsgBody(CommMsgBody()); }, {0xFF, 0, 0, 0, 0}},
    {"NestedBody",
     [](CommMsgBody& b) {
         CommMsgBody inner;
         inner.composeUINT16(7).composeString("x");
         b.composeMsgBody(inner);
     },
     {0xFF, 0, 0, 0, 4, 0x00, 0x07, 'x', 0}},
    {"NestedTwoDeep",
     [](CommMsgBody& b) {
         CommMsgBody leaf;
         leaf.composeBYTE(9);
         CommMsgBody middle;
         middle.composeMsgBody(leaf).composeBOOL(true);
         b.composeMsgBody(middle);
     },
     {0xFF, 0, 0, 0, 7, 0xFF, 0, 0, 0, 1, 9, 1}},
    {"NestedSharedBody",
     [](CommMsgBody& b) {
         CommMsgBody inner;
         inner.composeUINT32(0x0A0B0C0D).makeShared();
         b.composeMsgBody(inner);
     },
     {0xFF, 0, 0, 0, 4, 0x0A, 0x0B, 0x0C, 0x0D}},
    {"NestedItself",
     [](CommMsgBody& b) { b.composeBYTE(5).composeMsgBody(b); },
     {5, 0xFF, 0, 0, 0, 1, 5}},
    {"SrvTime",
     [](CommMsgBody& b) { b.composeSrvTime(tuesdayAfternoon()); },
     {0x07, 0xE8, 0x03, 0x05, 0x0E, 0x07, 0x09, 0x02}},
    {"SrvDate",
     [](CommMsgBody& b) { b.composeSrvDate(CommSrvDate{2024, 3, 5}); },
     {0x07, 0xE8, 0x03, 0x05}},
    {"FixedBlock", [](CommMsgBody& b) { b._composeFixedBlock(threeBytes, 3); }, {0xAA, 0xBB, 0xCC}},
    {"Chained",
     [](CommMsgBody& b) { b.composeBYTE(1).composeUINT16(2).composeString("hi").composeUINT32(3).composeBOOL(false); },
     {1, 0, 2, 'h', 'i', 0, 0, 0, 0, 3, 0}},
    {"PlaceholderPatched",
     [](CommMsgBody& b) {
         size_t pos;
         b.composeBYTE(1).composeUINT32Placeholder(0, pos).composeUINT16(0xBEEF);
         b.patchUINT32(pos, 0x11223344);
     },
     {1, 0x11, 0x22, 0x33, 0x44, 0xBE, 0xEF}},
    {"AppendContent",
     [](CommMsgBody& b) {
         CommMsgBody other;
         other.composeUINT16(0x0102);
         b.composeBYTE(9).appendContent(other);
     },
     {9, 1, 2}},
    {"AppendParserRest",
     [](CommMsgBody& b) {
         CommMsgBody other;
         other.composeUINT32(0x01020304);
         b.appendParserRest(other, 1);
     },
     {2, 3, 4}},
    {"AppendContentSkip4",
     [](CommMsgBody& b) {
         CommMsgBody other;
         other.composeUINT32(1).composeUINT16(0x0A0B);
         b.appendContentSkip4(other);
     },
     {0x0A, 0x0B}},
    {"NestedSkip4",
     [](CommMsgBody& b) {
         CommMsgBody other;
         other.composeUINT32(1).composeBYTE(7);
         b.composeMsgBodySkip4(other);
     },
     {0xFF, 0, 0, 0, 1, 7}},
};

class CommMsgBodyEncoding : public testing::TestWithParam<EncodingCase>
{
};

TEST_P(CommMsgBodyEncoding, WritesTheWireBytes)
{
    CommMsgBody body;
    GetParam().compose(body);
    EXPECT_EQ(contentOf(body), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Values, CommMsgBodyEncoding, testing::ValuesIn(encodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

TEST(CommMsgBody, ReadsBackEveryKindInOrder)
{
    CommMsgBody inner;
    inner.composeString("inner");
    const uint8_t block[] = {1, 2, 3};
    CommMsgBody body;
    body.composeBYTE(0xFE)
        .composeINT8(-3)
        .composeBOOL(true)
        .composeINT16(-300)
        .composeUINT16(65000)
        .composeINT32(-70000)
        .composeUINT32(4000000000u)
        .composeINT64(-5000000000ll)
        .composeUINT64(18000000000000000000ull)
        .composeString("")
        .composeString("text")
        .composePBlock(block, 3)
        .composeMsgBody(inner)
        .composeSrvTime(tuesdayAfternoon())
        .composeSrvDate(CommSrvDate{2024, 3, 5})
        ._composeFixedBlock(block, 2)
        .composeString("tail");

    CommMsgParser parser(body);
    uint8_t byte;
    int8_t int8;
    bool flag;
    int16_t int16;
    uint16_t uint16;
    int32_t int32;
    uint32_t uint32;
    int64_t int64;
    uint64_t uint64;
    const char* empty;
    PString text;
    PBlock parsedBlock;
    CommMsgBody parsedInner;
    CommSrvTime time;
    CommSrvDate date;
    const uint8_t* fixed;
    PString tail;
    parser.parseBYTE(byte)
        .parseINT8(int8)
        .parseBOOL(flag)
        .parseINT16(int16)
        .parseUINT16(uint16)
        .parseINT32(int32)
        .parseUINT32(uint32)
        .parseINT64(int64)
        .parseUINT64(uint64)
        .parseString(empty)
        .parseStringP(text)
        .parsePBlockAny(parsedBlock)
        .parseMsgBody(parsedInner)
        .parseSrvTime(time)
        .parseSrvDate(date)
        ._parseFixedBlock(fixed, 2)
        .parseStringPN(tail, 4, "tail");

    EXPECT_EQ(byte, 0xFE);
    EXPECT_EQ(int8, -3);
    EXPECT_TRUE(flag);
    EXPECT_EQ(int16, -300);
    EXPECT_EQ(uint16, 65000);
    EXPECT_EQ(int32, -70000);
    EXPECT_EQ(uint32, 4000000000u);
    EXPECT_EQ(int64, -5000000000ll);
    EXPECT_EQ(uint64, 18000000000000000000ull);
    EXPECT_STREQ(empty, "");
    EXPECT_STREQ(text.c_str(), "text");
    ASSERT_EQ(parsedBlock.size(), 3u);
    EXPECT_EQ(memcmp(parsedBlock.ptr(), block, 3), 0);
    EXPECT_EQ(parsedBlock.capacity(), 3u);
    EXPECT_EQ(parsedInner._getOffset(), 100u);
    EXPECT_EQ(contentOf(parsedInner), contentOf(inner));
    EXPECT_EQ(time, tuesdayAfternoon());
    EXPECT_EQ(time._wday, 2);
    EXPECT_EQ(date._year, 2024);
    EXPECT_EQ(date._month, 3);
    EXPECT_EQ(date._day, 5);
    EXPECT_EQ(memcmp(fixed, block, 2), 0);
    EXPECT_STREQ(tail.c_str(), "tail");
    EXPECT_TRUE(parser.parseEnded());
}

TEST(CommMsgParser, ReadsInPlaceAndMovesTheCursor)
{
    CommMsgBody body = bodyOf({'a', 'b', 0, 0, 0, 0, 2, 7, 8, 0xFF, 0, 0, 0, 1, 5, 9});
    CommMsgParser parser(body);
    const char* s;
    const uint8_t* block;
    size_t blockSize;
    size_t nestedSize;
    parser.parseString(s);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(s), body._readPtr());
    EXPECT_FALSE(parser.parseEnded());
    parser._parseVarBlock(block, blockSize);
    EXPECT_EQ(block, body._readPtr() + 7);
    EXPECT_EQ(blockSize, 2u);
    parser.skipMsgBodySize(nestedSize);
    EXPECT_EQ(nestedSize, 1u);
    EXPECT_EQ(parser._shift(), 15u);
    parser.skipBack(6).skipMsgBody().skip(1);
    EXPECT_TRUE(parser.parseEnded());
}

TEST(CommMsgParser, EmptyValuesLeaveTargetsWithoutBuffers)
{
    CommMsgBody body = bodyOf({0, 0, 0, 0, 0});
    PBlock block(10);
    PString text("old");
    CommMsgParser(body).parsePBlockAny(block).parseStringP(text);
    EXPECT_EQ(block.ptr(), nullptr);
    EXPECT_EQ(block.size(), 0u);
    EXPECT_EQ(text.p, nullptr);
    EXPECT_STREQ(text.c_str(), "");
}

TEST(CommMsgParser, LimitsAcceptValuesOfExactlyTheMaximum)
{
    CommMsgBody body;
    CommMsgBody inner;
    inner.composeUINT16(1);
    const uint8_t block[] = {1, 2, 3};
    body.composeString("abc").composePBlock(block, 3).composeMsgBody(inner).composeString("abcdef");
    const char* s;
    PBlock b;
    CommMsgBody nested;
    PString unlimited;
    CommMsgParser(body)
        .parseStringN(s, 3, "name")
        .parsePBlock(b, 3, "block")
        .parseMsgBodyN(nested, 2, "nested")
        .parseStringPN(unlimited, 0, "any");
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(nested._size(), 2u);
    EXPECT_STREQ(unlimited.c_str(), "abcdef");
}

TEST(CommMsgBody, RawStringHelpersStopAtTheEnd)
{
    uint8_t out[8];
    uint8_t* w = out;
    CommMsgBody::_writeStringRaw(w, "ab");
    CommMsgBody::_writeStringRaw(w, "");
    EXPECT_EQ(w, out + 4);

    const uint8_t* r = out;
    EXPECT_STREQ(CommMsgBody::_readStringRaw(r, out + 4), "ab");
    EXPECT_EQ(r, out + 3);
    EXPECT_EQ(CommMsgBody::_readStringRaw(r, out + 3), nullptr);
    EXPECT_EQ(r, out + 3);
    const uint8_t noNul[] = {'x', 'y'};
    const uint8_t* q = noNul;
    EXPECT_EQ(CommMsgBody::_readStringRaw(q, noNul + 2), nullptr);
    EXPECT_EQ(q, noNul);
}

// Parse errors

struct ParseErrorCase
{
    const char* name;
    Bytes content;
    std::function<void(CommMsgParser&)> read;
    const char* text;
    size_t shiftAfter;
    size_t preSkip = 0;
    size_t shrink = 0; // content bytes turned into head room after preSkip: the cursor then lies beyond
};

const char* const beyond = "CommMsgBody::parse(): Insufficient space. line=%u, msg.size=104, shift=4, offset=102";

std::string beyondText(unsigned code)
{
    char text[128];
    snprintf(text, sizeof text, beyond, code);
    return text;
}

// Every read on a cursor that lies beyond the content, with its check code.
struct BeyondCase
{
    const char* name;
    std::function<void(CommMsgParser&)> read;
    unsigned code;
};

const BeyondCase beyondCases[] = {
    {"ParseEnded", [](CommMsgParser& p) { p.parseEnded(); }, 434},
    {"Int8", [](CommMsgParser& p) { int8_t v; p.parseINT8(v); }, 442},
    {"Byte", [](CommMsgParser& p) { uint8_t v; p.parseBYTE(v); }, 453},
    {"Bool", [](CommMsgParser& p) { bool v; p.parseBOOL(v); }, 453},
    {"Int16", [](CommMsgParser& p) { int16_t v; p.parseINT16(v); }, 464},
    {"Uint16", [](CommMsgParser& p) { uint16_t v; p.parseUINT16(v); }, 475},
    {"Int32", [](CommMsgParser& p) { int32_t v; p.parseINT32(v); }, 486},
    {"Uint32", [](CommMsgParser& p) { uint32_t v; p.parseUINT32(v); }, 497},
    {"Int64", [](CommMsgParser& p) { int64_t v; p.parseINT64(v); }, 508},
    {"Uint64", [](CommMsgParser& p) { uint64_t v; p.parseUINT64(v); }, 519},
    {"Skip", [](CommMsgParser& p) { p.skip(0); }, 530},
    {"SkipBack", [](CommMsgParser& p) { p.skipBack(0); }, 539},
    {"String", [](CommMsgParser& p) { const char* s; p.parseString(s); }, 563},
    {"StringP", [](CommMsgParser& p) { PString s; p.parseStringP(s); }, 563},
    {"MsgBody", [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBody(b); }, 599},
    {"SkipMsgBody", [](CommMsgParser& p) { p.skipMsgBody(); }, 639},
    {"FixedBlock", [](CommMsgParser& p) { const uint8_t* b; p._parseFixedBlock(b, 0); }, 668},
    {"VarBlock", [](CommMsgParser& p) { const uint8_t* b; size_t n; p._parseVarBlock(b, n); }, 679},
    {"PBlock", [](CommMsgParser& p) { PBlock b; p.parsePBlockAny(b); }, 679},
    {"SrvTime", [](CommMsgParser& p) { CommSrvTime t; p.parseSrvTime(t); }, 475},
    {"SrvDate", [](CommMsgParser& p) { CommSrvDate d; p.parseSrvDate(d); }, 475},
};

class CommMsgParserBeyond : public testing::TestWithParam<BeyondCase>
{
};

TEST_P(CommMsgParserBeyond, ReportsItsCodeAndStays)
{
    CommMsgBody body = bodyOf({1, 2, 3, 4});
    CommMsgParser parser(body);
    parser.skip(4);
    body._skipPrefix(2);
    try {
        GetParam().read(parser);
        FAIL() << "no error";
    }
    catch (const PParserError& e) {
        EXPECT_EQ(std::string(e.message()), beyondText(GetParam().code));
    }
    EXPECT_EQ(parser._shift(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Reads, CommMsgParserBeyond, testing::ValuesIn(beyondCases),
                         [](const testing::TestParamInfo<BeyondCase>& info) { return info.param.name; });

const ParseErrorCase parseErrorCases[] = {
    {"Int8Empty", {}, [](CommMsgParser& p) { int8_t v; p.parseINT8(v); },
     "CommMsgBody::parse(): Insufficient space. line=445, msg.size=100, shift=0, offset=100", 0},
    {"ByteEmpty", {}, [](CommMsgParser& p) { uint8_t v; p.parseBYTE(v); },
     "CommMsgBody::parse(): Insufficient space. line=456, msg.size=100, shift=0, offset=100", 0},
    {"BoolEmpty", {}, [](CommMsgParser& p) { bool v; p.parseBOOL(v); },
     "CommMsgBody::parse(): Insufficient space. line=456, msg.size=100, shift=0, offset=100", 0},
    {"Int16OneByte", {1}, [](CommMsgParser& p) { int16_t v; p.parseINT16(v); },
     "CommMsgBody::parse(): Insufficient space. line=467, msg.size=101, shift=0, offset=100", 0},
    {"Uint16OneByte", {1}, [](CommMsgParser& p) { uint16_t v; p.parseUINT16(v); },
     "CommMsgBody::parse(): Insufficient space. line=478, msg.size=101, shift=0, offset=100", 0},
    {"Int32ThreeBytes", {1, 2, 3}, [](CommMsgParser& p) { int32_t v; p.parseINT32(v); },
     "CommMsgBody::parse(): Insufficient space. line=489, msg.size=103, shift=0, offset=100", 0},
    {"Uint32ThreeBytesLeft", {9, 1, 2, 3}, [](CommMsgParser& p) { uint32_t v; p.parseUINT32(v); },
     "CommMsgBody::parse(): Insufficient space. line=500, msg.size=104, shift=1, offset=100", 1, 1},
    {"Int64SevenBytes", Bytes(7), [](CommMsgParser& p) { int64_t v; p.parseINT64(v); },
     "CommMsgBody::parse(): Insufficient space. line=511, msg.size=107, shift=0, offset=100", 0},
    {"Uint64SevenBytes", Bytes(7), [](CommMsgParser& p) { uint64_t v; p.parseUINT64(v); },
     "CommMsgBody::parse(): Insufficient space. line=522, msg.size=107, shift=0, offset=100", 0},
    {"SkipPastEnd", {1, 2}, [](CommMsgParser& p) { p.skip(3); },
     "CommMsgBody::parse(): Insufficient space. line=532, msg.size=102, shift=0, offset=100", 0},
    {"SkipBackBelowStart", {1, 2}, [](CommMsgParser& p) { p.skipBack(2); },
     "CommMsgBody::parse(): Insufficient space. line=541, msg.size=102, shift=1, offset=100", 1, 1},
    {"FixedBlockShort", {1, 2, 3, 4}, [](CommMsgParser& p) { const uint8_t* b; p._parseFixedBlock(b, 5); },
     "CommMsgBody::parse(): Insufficient space. line=671, msg.size=104, shift=0, offset=100", 0},
    {"SrvTimeWithoutItsBytes", {0x07, 0xE8}, [](CommMsgParser& p) { CommSrvTime t; p.parseSrvTime(t); },
     "CommMsgBody::parse(): Insufficient space. line=456, msg.size=102, shift=2, offset=100", 2},
    {"SrvDateShortYear", {0x07}, [](CommMsgParser& p) { CommSrvDate d; p.parseSrvDate(d); },
     "CommMsgBody::parse(): Insufficient space. line=478, msg.size=101, shift=0, offset=100", 0},

    {"StringWithoutNul", {'a', 'b'}, [](CommMsgParser& p) { const char* s; p.parseString(s); },
     "CommMsgBody::_parseString(): String is too long. msg.size=102, shift=0, offset=100", 0},
    {"StringAtTheEnd", {0}, [](CommMsgParser& p) { const char* s; p.parseString(s); },
     "CommMsgBody::_parseString(): String is too long. msg.size=101, shift=1, offset=100", 1, 1},
    {"StringNamedWithoutNul", {'a'}, [](CommMsgParser& p) { const char* s; p.parseStringN(s, 5, "nick"); },
     "nick: String is too long. msg.size=101, shift=0, offset=100", 0},
    {"StringOverMaximum", {'a', 'b', 'c', 0}, [](CommMsgParser& p) { const char* s; p.parseStringN(s, 2, "nick"); },
     "nick: String is too long: strlen=3, maxlen=2 (msg.size=104, shift=4, offset=100)", 4},
    {"StringPOverMaximumUnnamed", {'a', 'b', 'c', 0},
     [](CommMsgParser& p) { PString s; p.parseStringPN(s, 1, ""); },
     "CommMsgBody::_parseString(): String is too long: strlen=3, maxlen=1 (msg.size=104, shift=4, offset=100)", 4},
    {"LongFieldNameCutAt80", {'a'},
     [](CommMsgParser& p) { const char* s; p.parseStringN(s, 0, std::string(100, 'f').c_str()); },
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff: String is too long. "
     "msg.size=101, shift=0, offset=100", 0},

    {"MsgBodyEmpty", {}, [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBody(b); },
     "CommMsgBody::parse(): Insufficient space. line=605, msg.size=100, shift=0, offset=100", 0},
    {"MsgBodyWithoutMarker", {0x01, 0, 0, 0, 0}, [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBody(b); },
     "CommMsgBody::_parseMsgBody(): _NoFormatChar 1 msg.size=105, shift=0, offset=100", 0},
    {"MsgBodyNamedWithoutMarker", {0x41}, [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBodyN(b, 0, "inner"); },
     "inner: _NoFormatChar 65 msg.size=101, shift=0, offset=100", 0},
    {"MsgBodyShortLength", {0xFF, 0, 0, 0}, [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBody(b); },
     "CommMsgBody::parse(): Insufficient space. line=614, msg.size=104, shift=0, offset=100", 0},
    {"MsgBodyLengthPastEnd", {0xFF, 0, 0, 0, 2, 1}, [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBody(b); },
     "CommMsgBody::parse(): Insufficient space. line=618, msg.size=106, shift=0, offset=100", 0},
    {"MsgBodyHugeLength", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBody(b); },
     "CommMsgBody::parse(): Insufficient space. line=618, msg.size=105, shift=0, offset=100", 0},
    {"MsgBodyOverMaximum", {0xFF, 0, 0, 0, 3, 1, 2, 3},
     [](CommMsgParser& p) { CommMsgBody b; p.parseMsgBodyN(b, 2, "inner"); },
     "inner: msgbody is too big: sz=3, maxsize=2 (msg.size=108, shift=0, offset=100)", 0},

    {"SkipMsgBodyEmpty", {}, [](CommMsgParser& p) { p.skipMsgBody(); },
     "CommMsgBody::parse(): Insufficient space. line=645, msg.size=100, shift=0, offset=100", 0},
    {"SkipMsgBodyWithoutMarker", {0x00}, [](CommMsgParser& p) { p.skipMsgBody(); },
     "CommMsgBody::_skipMsgBody(): _NoFormatChar 0 msg.size=101, shift=0, offset=100", 0},
    {"SkipMsgBodyShortLength", {0xFF, 0}, [](CommMsgParser& p) { size_t n; p.skipMsgBodySize(n); },
     "CommMsgBody::parse(): Insufficient space. line=654, msg.size=102, shift=0, offset=100", 0},
    {"SkipMsgBodyLengthPastEnd", {0xFF, 0, 0, 0, 1}, [](CommMsgParser& p) { p.skipMsgBody(); },
     "CommMsgBody::parse(): Insufficient space. line=658, msg.size=105, shift=0, offset=100", 0},

    {"BlockShortLength", {0, 0, 0}, [](CommMsgParser& p) { PBlock b; p.parsePBlockAny(b); },
     "CommMsgBody::parse(): Insufficient space. line=685, msg.size=103, shift=0, offset=100", 0},
    {"BlockHugeLength", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, [](CommMsgParser& p) { PBlock b; p.parsePBlockAny(b); },
     "CommMsgBody::parse(): Insufficient space. line=689, msg.size=106, shift=0, offset=100", 0},
    {"BlockOverMaximum", {0, 0, 0, 3, 1, 2, 3}, [](CommMsgParser& p) { PBlock b; p.parsePBlock(b, 2, "avatar"); },
     "avatar: block is too big: sz=3, maxsize=2 (msg.size=107, shift=7, offset=100)", 7},
    {"BlockOverMaximumUnnamed", {0, 0, 0, 3, 1, 2, 3},
     [](CommMsgParser& p) { PBlock b; p.parsePBlock(b, 1, nullptr); },
     "CommMsgParser::parsePBlock(): block is too big: sz=3, maxsize=1 (msg.size=107, shift=7, offset=100)", 7},

    {"BoolTwo", {2}, [](CommMsgParser& p) { bool v; p.parseBOOL(v); },
     "CommMsgParser::parseBOOL( 2 ): msg.size=101, shift=1, offset=100", 1},
};

class CommMsgParserError : public testing::TestWithParam<ParseErrorCase>
{
};

TEST_P(CommMsgParserError, ReportsTheExactText)
{
    const ParseErrorCase& row = GetParam();
    CommMsgBody body = bodyOf(row.content);
    CommMsgParser parser(body);
    parser.skip(row.preSkip);
    try {
        row.read(parser);
        FAIL() << "no error";
    }
    catch (const PParserError& e) {
        EXPECT_STREQ(e.message(), row.text);
    }
    EXPECT_EQ(parser._shift(), row.shiftAfter);
}

INSTANTIATE_TEST_SUITE_P(Reads, CommMsgParserError, testing::ValuesIn(parseErrorCases),
                         [](const testing::TestParamInfo<ParseErrorCase>& info) { return info.param.name; });

TEST(CommMsgParser, ParseEndedOnlyAtTheEnd)
{
    CommMsgBody body = bodyOf({1, 2});
    CommMsgParser parser(body);
    EXPECT_FALSE(parser.parseEnded());
    parser.skip(1);
    EXPECT_FALSE(parser.parseEnded());
    parser.skip(1);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(CommMsgParser(CommMsgBody()).parseEnded());
}

// Data from a peer: every cut of a valid message fails cleanly, and nothing is read past the end
// of an exact-size buffer.
TEST(CommMsgParser, TruncatedPeerDataNeverReadsPastTheEnd)
{
    CommMsgBody inner;
    inner.composeUINT32(7).composeString("nested");
    const uint8_t block[] = {1, 2, 3, 4, 5};
    CommMsgBody full;
    full.composeUINT32(1).composeString("player").composePBlock(block, 5).composeMsgBody(inner).composeUINT64(9)
        .composeBOOL(true).composeSrvTime(tuesdayAfternoon());
    const Bytes wire = contentOf(full);

    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        CommMsgBody body = adoptedBodyOf(Bytes(wire.begin(), wire.begin() + cut));
        CommMsgParser parser(body);
        uint32_t id;
        const char* name;
        PBlock b;
        CommMsgBody nested;
        uint64_t big;
        bool flag;
        CommSrvTime time;
        bool complete = false;
        try {
            parser.parseUINT32(id).parseStringN(name, 20, "name").parsePBlock(b, 16, "block").parseMsgBodyN(nested, 32, "inner");
            parser.parseUINT64(big).parseBOOL(flag).parseSrvTime(time);
            complete = parser.parseEnded();
        }
        catch (const PParserError&) {
        }
        EXPECT_EQ(complete, cut == wire.size()) << "cut at " << cut;
        EXPECT_LE(parser._shift(), cut);
    }
}

// Head room and body management

TEST(CommMsgBody, FirstComposeTakesHeadRoomAndSpare)
{
    CommMsgBody body;
    body.composeUINT32(0x01020304);
    EXPECT_EQ(body._getOffset(), 100u);
    EXPECT_EQ(body._getBuf().size(), 104u);
    EXPECT_EQ(body._getBuf().capacity(), 168u);
    EXPECT_EQ(contentOf(body), (Bytes{1, 2, 3, 4}));
    body.composeBYTE(5);
    EXPECT_EQ(body._getOffset(), 100u);
    EXPECT_EQ(body._size(), 5u);
}

// Fields that fill the first buffer to the last byte stay in it; the next one grows it by the rule
// (twice the need) and keeps every byte.
TEST(CommMsgBody, FillingTheBufferExactlyThenOneByteMoreGrowsByTheRule)
{
    CommMsgBody body;
    body.composeUINT32(0x01020304);
    const uint8_t* first = body._getBuf().ptr();
    Bytes expected{1, 2, 3, 4};
    for (int i = 0; i < 8; ++i) {
        body.composeUINT64(0x1111111111111111ull * static_cast<uint64_t>(i));
        expected.insert(expected.end(), 8, static_cast<uint8_t>(0x11 * i));
    }
    EXPECT_EQ(body._getBuf().size(), 168u);
    EXPECT_EQ(body._getBuf().capacity(), 168u);
    EXPECT_EQ(body._getBuf().ptr(), first);
    body.composeBYTE(0xEE);
    expected.push_back(0xEE);
    EXPECT_EQ(body._getBuf().size(), 169u);
    EXPECT_EQ(body._getBuf().capacity(), 338u);
    EXPECT_EQ(body._getOffset(), 100u);
    EXPECT_EQ(contentOf(body), expected);
}

TEST(CommMsgBody, PrefixReserveConstructor)
{
    CommMsgBody body(8);
    EXPECT_EQ(body._getOffset(), 80u);
    EXPECT_EQ(body._getBuf().size(), 80u);
    EXPECT_EQ(body._getBuf().capacity(), 144u);
    EXPECT_EQ(body._size(), 0u);
}

TEST(CommMsgBody, PrefixWithinHeadRoomMovesNothing)
{
    CommMsgBody body;
    body.composeUINT32(0x0A0B0C0D);
    const uint8_t* before = body._getBuf().ptr();
    uint8_t* prefix = body._createPrefix(28);
    EXPECT_EQ(body._getOffset(), 72u);
    EXPECT_EQ(prefix, body._getBuf().ptr() + 72);
    EXPECT_EQ(body._getBuf().ptr(), before);
    EXPECT_EQ(body._getBuf().size(), 104u);
    memset(prefix, 0xEE, 28);
    EXPECT_EQ(body._size(), 32u);
    EXPECT_EQ(read_u32_be(body._readPtr() + 28), 0x0A0B0C0Du);
}

TEST(CommMsgBody, PrefixBeyondHeadRoomMovesContentOnce)
{
    CommMsgBody body;
    body.composeUINT32(0x0A0B0C0D);
    uint8_t* prefix = body._createPrefix(29);
    EXPECT_EQ(body._getOffset(), 72u);
    EXPECT_EQ(body._getBuf().size(), 105u);
    EXPECT_EQ(prefix, body._getBuf().ptr() + 72);
    EXPECT_EQ(body._size(), 33u);
    EXPECT_EQ(read_u32_be(body._readPtr() + 29), 0x0A0B0C0Du);
}

// Moving the content for a prefix is the one costly case, and it is logged.
class CommMsgBodyPrefixLog : public testing::Test
{
protected:
    void SetUp() override { PLogInit(new PLogFile(path.c_str(), 0)); }
    void TearDown() override { PLogDestroy(); }

    std::string logAfterPrefix(size_t n)
    {
        CommMsgBody body;
        body.composeUINT32(1);
        body._createPrefix(n);
        PLogDestroy();
        return readFile(path);
    }

    LogTestDir dir;
    std::string path = dir.path("log");
};

TEST_F(CommMsgBodyPrefixLog, LoggedOnlyWhenTheContentMoves)
{
    EXPECT_EQ(logAfterPrefix(28).find("_createPrefix"), std::string::npos);
}

TEST_F(CommMsgBodyPrefixLog, LineNamesPrefixAndOldOffset)
{
    EXPECT_NE(logAfterPrefix(29).find("\n_createPrefix prefixSz=29, offset=100\n"), std::string::npos);
}

TEST(CommMsgBody, PrefixOnEmptyBodyStartsAFreshBuffer)
{
    CommMsgBody body;
    body._createPrefix(4)[0] = 7;
    EXPECT_EQ(body._getOffset(), 96u);
    EXPECT_EQ(body._getBuf().capacity(), 164u);
    EXPECT_EQ(body._size(), 4u);
}

TEST(CommMsgBody, SkippedPrefixBecomesHeadRoomAgain)
{
    CommMsgBody body;
    body.composeUINT32(1).composeUINT32(2);
    EXPECT_EQ(body._skipPrefix(4), 104u);
    EXPECT_EQ(contentOf(body), (Bytes{0, 0, 0, 2}));
    EXPECT_EQ(body._cutPrefix(2), 106u);
    const uint8_t* before = body._getBuf().ptr();
    write_u32_be(body._createPrefix(34), 0xCAFEBABE);
    EXPECT_EQ(body._getOffset(), 72u);
    EXPECT_EQ(body._getBuf().ptr(), before);
    EXPECT_EQ(read_u32_be(body._readPtr()), 0xCAFEBABEu);
    EXPECT_EQ(body._size(), 36u);
}

TEST(CommMsgBody, PlaceholderSurvivesGrowthButNotAMovingPrefix)
{
    CommMsgBody body;
    size_t pos;
    body.composeUINT32Placeholder(0, pos);
    EXPECT_EQ(pos, 100u);
    for (int i = 0; i < 100; ++i)
        body.composeUINT32(i);
    body.patchUINT32(pos, 100);
    EXPECT_EQ(read_u32_be(body._readPtr()), 100u);
    EXPECT_THROW(body.patchUINT32(body._getBuf().size() - 3, 1), PAssert);
}

TEST(CommMsgBody, AllocEmptyGivesRoomToReceiveInto)
{
    CommMsgBody body;
    uint8_t* p = body._allocEmpty(6);
    EXPECT_EQ(body._getOffset(), 100u);
    EXPECT_EQ(body._getBuf().size(), 106u);
    EXPECT_EQ(p, body._readPtr());
    memcpy(p, "\0\0\0\x01\0\x02", 6);
    uint32_t a;
    uint16_t b;
    CommMsgParser(body).parseUINT32(a).parseUINT16(b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
}

TEST(CommMsgBody, ClearKeepsTheBuffer)
{
    CommMsgBody body;
    body.composeUINT64(1);
    const uint8_t* before = body._getBuf().ptr();
    body.clear();
    EXPECT_EQ(body._size(), 0u);
    EXPECT_EQ(body._getOffset(), 100u);
    EXPECT_EQ(body._getBuf().ptr(), before);

    CommMsgBody empty;
    empty.clear();
    EXPECT_EQ(empty._getOffset(), 100u);
    EXPECT_EQ(empty._size(), 0u);
}

TEST(CommMsgBody, AdoptedBlockIsTheWholeContent)
{
    PBlock block(3);
    memcpy(block.ptr(), "\x01\x02\x03", 3);
    const uint8_t* bytes = block.ptr();
    CommMsgBody body;
    body.composeBYTE(9);
    body.moveFromPBlock(block);
    EXPECT_EQ(block.ptr(), nullptr);
    EXPECT_EQ(body._getOffset(), 0u);
    EXPECT_EQ(body._readPtr(), bytes);
    EXPECT_EQ(contentOf(body), (Bytes{1, 2, 3}));

    body.clear();
    EXPECT_EQ(body._getOffset(), 100u);
    EXPECT_EQ(body._size(), 0u);
    body.composeBYTE(4);
    EXPECT_EQ(contentOf(body), (Bytes{4}));
}

// Composing into a body that still holds an adopted block keeps that content.
TEST(CommMsgBody, ComposingAfterAdoptedContentKeepsIt)
{
    CommMsgBody body = adoptedBodyOf({1, 2});
    body.composeBYTE(3);
    EXPECT_EQ(body._getOffset(), 100u);
    EXPECT_EQ(contentOf(body), (Bytes{1, 2, 3}));
    body = adoptedBodyOf({5});
    body._createPrefix(1)[0] = 4;
    EXPECT_EQ(contentOf(body), (Bytes{4, 5}));
}

TEST(CommMsgBody, MovesLeaveTheSourceEmpty)
{
    CommMsgBody a;
    a.composeUINT16(0x0102);
    const uint8_t* bytes = a._getBuf().ptr();
    CommMsgBody b(std::move(a));
    EXPECT_EQ(a._getBuf().ptr(), nullptr);
    EXPECT_EQ(a._getOffset(), 0u);
    EXPECT_EQ(b._getBuf().ptr(), bytes);
    EXPECT_EQ(contentOf(b), (Bytes{1, 2}));

    CommMsgBody c;
    c.composeBYTE(1);
    c.moveFrom(b);
    EXPECT_EQ(contentOf(c), (Bytes{1, 2}));
    EXPECT_EQ(b._size(), 0u);
    c.moveFrom(c);
    EXPECT_EQ(contentOf(c), (Bytes{1, 2}));
}

TEST(CommMsgBody, CopiesArePrivate)
{
    CommMsgBody source;
    source.composeUINT32(0x01020304);
    CommMsgBody copy;
    copy.copyFrom(source);
    EXPECT_NE(copy._getBuf().ptr(), source._getBuf().ptr());
    EXPECT_EQ(copy._getOffset(), 100u);
    EXPECT_EQ(contentOf(copy), contentOf(source));

    CommMsgBody skipped;
    skipped.composeBYTE(9);
    skipped.copyFromSkip4(source);
    EXPECT_EQ(skipped._getOffset(), 100u);
    EXPECT_EQ(skipped._size(), 0u);
    source.composeBYTE(5);
    source.copyFromSkip4(source);
    EXPECT_EQ(contentOf(source), (Bytes{5}));
}

TEST(CommMsgBody, ParsedNestedBodyIsAFreshBuffer)
{
    CommMsgBody outer;
    CommMsgBody inner;
    inner.composeUINT16(3);
    outer.composeMsgBody(inner);
    CommMsgBody target;
    target.composeUINT64(1).composeUINT64(2);
    CommMsgParser(outer).parseMsgBody(target);
    EXPECT_EQ(target._getOffset(), 100u);
    EXPECT_EQ(target._getBuf().size(), 102u);
    EXPECT_EQ(contentOf(target), (Bytes{0, 3}));
}

// Invariants that callers must keep: each breach is an assertion, not an input error.
struct AssertCase
{
    const char* name;
    std::function<void()> act;
};

CommMsgBody sharedBody()
{
    CommMsgBody body;
    body.composeUINT32(1);
    body.makeShared();
    return body;
}

const AssertCase assertCases[] = {
    {"ComposeIntoShared", [] { sharedBody().composeBYTE(1); }},
    {"PatchShared", [] { sharedBody().patchUINT32(100, 1); }},
    {"PrefixOnShared", [] { sharedBody()._createPrefix(1); }},
    {"ClearShared", [] { sharedBody().clear(); }},
    {"CutPrefixOfShared", [] { sharedBody()._cutPrefix(1); }},
    {"AllocEmptyShared", [] { sharedBody()._allocEmpty(1); }},
    {"MakeSharedTwice", [] { sharedBody().makeShared(); }},
    {"MakeSharedWithoutHeadRoom", [] { CommMsgBody().makeShared(); }},
    {"MakeSharedAdopted", [] { adoptedBodyOf({1}).makeShared(); }},
    {"ShareFromNotShared",
     [] {
         CommMsgBody a;
         a.composeBYTE(1);
         CommMsgBody().shareFrom(a);
     }},
    {"MoveIntoShared",
     [] {
         CommMsgBody other;
         sharedBody().moveFrom(other);
     }},
    {"CopyIntoShared", [] { sharedBody().copyFrom(CommMsgBody()); }},
    {"AdoptIntoShared",
     [] {
         PBlock block(1);
         sharedBody().moveFromPBlock(block);
     }},
    {"ParseIntoShared",
     [] {
         CommMsgBody outer;
         outer.composeMsgBody(CommMsgBody());
         CommMsgBody target = sharedBody();
         CommMsgParser(outer).parseMsgBody(target);
     }},
    {"PatchOutsideBuffer",
     [] {
         CommMsgBody b;
         b.composeUINT16(1);
         b.patchUINT32(99, 1);
     }},
    {"SkipPrefixPastContent",
     [] {
         CommMsgBody b;
         b.composeUINT16(1);
         b._skipPrefix(3);
     }},
    {"SkipPrefixWithoutHeadRoom", [] { adoptedBodyOf({1, 2})._skipPrefix(1); }},
    {"CutPrefixPastContent", [] { CommMsgBody(0)._cutPrefix(1); }},
    {"HeadRoomBelowReservedFront",
     [] {
         CommMsgBody b = adoptedBodyOf({1, 2, 3});
         b._cutPrefix(1);
         b.composeBYTE(1);
     }},
    {"CopySkip4Short",
     [] {
         CommMsgBody a;
         a.composeUINT16(1);
         CommMsgBody().copyFromSkip4(a);
     }},
    {"AppendSkip4Short",
     [] {
         CommMsgBody a;
         a.composeUINT16(1);
         CommMsgBody().appendContentSkip4(a);
     }},
    {"NestedSkip4Short", [] { CommMsgBody().composeMsgBodySkip4(CommMsgBody()); }},
    {"ParserRestPastContent",
     [] {
         CommMsgBody a;
         a.composeUINT16(1);
         CommMsgBody().appendParserRest(a, 3);
     }},
    {"NullString", [] { CommMsgBody().composeString(nullptr); }},
};

class CommMsgBodyAssert : public testing::TestWithParam<AssertCase>
{
};

TEST_P(CommMsgBodyAssert, Throws)
{
    EXPECT_THROW(GetParam().act(), PAssert);
}

INSTANTIATE_TEST_SUITE_P(Breaches, CommMsgBodyAssert, testing::ValuesIn(assertCases),
                         [](const testing::TestParamInfo<AssertCase>& info) { return info.param.name; });

// Shared form

TEST(CommMsgBodyShared, ReferencesCountInTheHeadRoom)
{
    CommMsgBody original;
    original.composeUINT32(0x01020304);
    original.makeShared();
    EXPECT_TRUE(original._isShared());
    EXPECT_EQ(sharedCountOf(original), 1);

    CommMsgBody second;
    second.shareFrom(original);
    {
        CommMsgBody third;
        third.shareFrom(second);
        EXPECT_EQ(third._getBuf().ptr(), original._getBuf().ptr());
        EXPECT_EQ(contentOf(third), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(sharedCountOf(original), 3);
    }
    EXPECT_EQ(sharedCountOf(original), 2);

    // Moving a reference does not count.
    CommMsgBody moved(std::move(second));
    EXPECT_FALSE(second._isShared());
    EXPECT_TRUE(moved._isShared());
    EXPECT_EQ(sharedCountOf(original), 2);
    moved._release();
    EXPECT_EQ(sharedCountOf(original), 1);
    EXPECT_EQ(moved._getBuf().ptr(), nullptr);
}

// Every order of releasing three references frees the buffer once, at the last release (the
// sanitizer reports a double free, a use after free or a leak).
TEST(CommMsgBodyShared, AnyReleaseOrderFreesOnce)
{
    int order[] = {0, 1, 2};
    do {
        CommMsgBody refs[3];
        refs[0].composeString("shared").makeShared();
        refs[1].shareFrom(refs[0]);
        refs[2].shareFrom(refs[1]);
        refs[order[0]]._release();
        refs[order[1]]._release();
        EXPECT_EQ(sharedCountOf(refs[order[2]]), 1);
        const char* s;
        CommMsgParser(refs[order[2]]).parseString(s);
        EXPECT_STREQ(s, "shared");
        refs[order[2]]._release();
    } while (std::next_permutation(order, order + 3));
}

TEST(CommMsgBodyShared, SkipPrefixMovesOnlyOneView)
{
    CommMsgBody a;
    a.composeUINT32(0x01020304).makeShared();
    CommMsgBody b;
    b.shareFrom(a);
    b._skipPrefix(2);
    EXPECT_EQ(contentOf(a), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(contentOf(b), (Bytes{3, 4}));
}

TEST(CommMsgBodyShared, CopyIsPrivateAndComposable)
{
    CommMsgBody shared;
    shared.composeUINT16(0x0102).makeShared();
    CommMsgBody copy;
    copy.copyFrom(shared);
    EXPECT_FALSE(copy._isShared());
    copy.composeBYTE(3);
    EXPECT_EQ(contentOf(copy), (Bytes{1, 2, 3}));
    EXPECT_EQ(contentOf(shared), (Bytes{1, 2}));
}

TEST(CommMsgBodyShared, ShareFromReleasesTheTargetsOwnBuffer)
{
    CommMsgBody shared;
    shared.composeUINT16(1).makeShared();
    CommMsgBody target;
    target.composeString("own bytes");
    target.shareFrom(shared);
    target.shareFrom(shared);
    target.shareFrom(target);
    EXPECT_EQ(sharedCountOf(shared), 2);
}

// Threads take and drop references at once; the buffer is freed exactly once by whichever
// thread drops the last one.
TEST(CommMsgBodyShared, ThreadsReleasingAtOnceFreeOnce)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        std::vector<CommMsgBody> refs(threadCount);
        {
            CommMsgBody original;
            original.composeUINT32(42).composeString("payload").makeShared();
            for (CommMsgBody& ref : refs)
                ref.shareFrom(original);
        }
        std::vector<std::thread> threads;
        for (CommMsgBody& ref : refs) {
            threads.emplace_back([&ref] {
                for (int i = 0; i < 200; ++i) {
                    CommMsgBody extra;
                    extra.shareFrom(ref);
                    uint32_t v;
                    const char* s;
                    CommMsgParser(extra).parseUINT32(v).parseString(s);
                    ASSERT_EQ(v, 42u);
                }
                ref._release();
            });
        }
        for (std::thread& t : threads)
            t.join();
        for (const CommMsgBody& ref : refs)
            EXPECT_EQ(ref._getBuf().ptr(), nullptr);
    }
}

} // namespace
