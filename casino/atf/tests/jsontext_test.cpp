#include "casino/atf/jsontext.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// An object text of exactly n characters: one member whose value repeats one letter or holds
// random printable characters (no quote or backslash), which zlib cannot shrink at this size.
std::string objectOf(size_t n, bool random)
{
    std::string value;
    std::mt19937 gen(7);
    while (value.size() < n - 8) {
        const char c = random ? static_cast<char>(35 + gen() % 91) : 'x';
        value += c == '\\' ? 'q' : c;
    }
    return "{\"a\":\"" + value + "\"}";
}

uint8_t flagOf(const CommMsgBody& body)
{
    return body._readPtr()[0];
}

std::string roundTrip(const std::string& json, uint32_t threshold, CommMsgBody& body)
{
    Atf::composeJsonText(PString(json.c_str()), body, threshold);
    PString back("old");
    Atf::msgBodyToJsonText(body, back);
    return back.c_str();
}

TEST(JsonTextTest, EmptyTextTravelsAsEmptyObject)
{
    CommMsgBody body;
    EXPECT_EQ("{}", roundTrip("", 0, body));
    const std::string expected("\0{}\0", 4);
    EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(body._readPtr()), body._size()));
}

TEST(JsonTextTest, CompressesOnlyAboveTheThresholdAndOnlyWhenSmaller)
{
    struct Row
    {
        const char* name;
        size_t length;
        bool random;
        uint32_t threshold;
        uint8_t flag;
    };
    const Row rows[] = {
        {"AtThreshold", 128, false, 128, 0},
        {"AtDefaultThreshold", 128, false, 0, 0},
        {"AboveThreshold", 129, false, 128, 1},
        {"AboveDefaultThreshold", 129, false, 0, 1},
        {"RandomDoesNotShrink", 140, true, 128, 0},
        {"BelowOwnThreshold", 1000, false, 5000, 0},
        {"Long", 100000, false, 128, 1},
    };
    for (const Row& row : rows) {
        const std::string json = objectOf(row.length, row.random);
        ASSERT_EQ(row.length, json.size());
        CommMsgBody body;
        EXPECT_EQ(json, roundTrip(json, row.threshold, body)) << row.name;
        EXPECT_EQ(row.flag, flagOf(body)) << row.name;
        if (row.flag == 1) {
            EXPECT_LT(body._size(), row.length) << row.name;
        }
        EXPECT_TRUE(Atf::isJsonTextBody(body)) << row.name;
    }
}

TEST(JsonTextTest, EmptyBodyReadsAsEmptyObject)
{
    CommMsgBody body;
    PString out("x");
    Atf::msgBodyToJsonText(body, out);
    EXPECT_STREQ("{}", out.c_str());
}

TEST(JsonTextTest, ReaderRefusesWhatIsNoObjectText)
{
    struct Row
    {
        const char* name;
        void (*compose)(CommMsgBody&);
    };
    const Row rows[] = {
        {"Array", [](CommMsgBody& b) { b.composeBYTE(0).composeString("[1]"); }},
        {"OneCharacter", [](CommMsgBody& b) { b.composeBYTE(0).composeString("{"); }},
        {"ByteAfterTheField", [](CommMsgBody& b) { b.composeBYTE(0).composeString("{}").composeBYTE(0); }},
        {"CompressedZeroByte",
         [](CommMsgBody& b) {
             // zlib stream of the four bytes "{\0x}".
             const uint8_t z[] = {0x78, 0x9c, 0xab, 0x66, 0xa8, 0xa8, 0x05, 0x00, 0x03, 0x5d, 0x01, 0x71};
             b.composeBYTE(1).composePBlock(z, sizeof z);
         }},
    };
    for (const Row& row : rows) {
        CommMsgBody body;
        row.compose(body);
        PString out;
        EXPECT_THROW(Atf::msgBodyToJsonText(body, out), PAssert) << row.name;
    }
}

TEST(JsonTextTest, DamagedStreamsAndShortBodiesFailInTheirReaders)
{
    CommMsgBody damaged;
    const uint8_t junk[] = {0x78, 0x9c, 0xff, 0xff, 0xff};
    damaged.composeBYTE(1).composePBlock(junk, sizeof junk);
    PString out;
    EXPECT_THROW(Atf::msgBodyToJsonText(damaged, out), PInternalError);
    CommMsgBody shortBody;
    shortBody.composeBYTE(1).composeBYTE(0);
    EXPECT_THROW(Atf::msgBodyToJsonText(shortBody, out), PParserError);
}

TEST(JsonTextTest, ParserReadsAtItsPosition)
{
    CommMsgBody body;
    body.composeUINT32(9);
    Atf::composeJsonText(PString("{\"k\":1}"), body, 0);
    CommMsgParser parser(body);
    uint32_t before = 0;
    parser.parseUINT32(before);
    PString out;
    Atf::parseJsonText(parser, out);
    EXPECT_STREQ("{\"k\":1}", out.c_str());
    EXPECT_TRUE(parser.parseEnded());
    Atf::parseJsonText(parser, out);
    EXPECT_STREQ("{}", out.c_str());
}

TEST(JsonTextTest, BodyCheck)
{
    struct Row
    {
        const char* name;
        void (*compose)(CommMsgBody&);
        bool valid;
    };
    const Row rows[] = {
        {"Empty", [](CommMsgBody&) {}, false},
        {"Plain", [](CommMsgBody& b) { b.composeBYTE(0).composeString("{\"a\":[1]}"); }, true},
        {"PlainNotJson", [](CommMsgBody& b) { b.composeBYTE(0).composeString("{a}"); }, false},
        {"PlainByteAfter", [](CommMsgBody& b) { b.composeBYTE(0).composeString("{}").composeBYTE(1); }, false},
        {"PlainNoZero", [](CommMsgBody& b) { b.composeBYTE(0).composeBYTE('{').composeBYTE('}'); }, false},
        {"FlagTwo", [](CommMsgBody& b) { b.composeBYTE(2).composeString("{}"); }, false},
        {"CompressedBlockPastEnd", [](CommMsgBody& b) { b.composeBYTE(1).composeUINT32(5).composeBYTE(0); }, false},
        {"CompressedShortLength", [](CommMsgBody& b) { b.composeBYTE(1).composeBYTE(0); }, false},
        {"CompressedExact", [](CommMsgBody& b) { b.composeBYTE(1).composeUINT32(1).composeBYTE(0); }, true},
    };
    for (const Row& row : rows) {
        CommMsgBody body;
        row.compose(body);
        EXPECT_EQ(row.valid, Atf::isJsonTextBody(body)) << row.name;
    }
}
}
