#include "casino/atf/userdefstructs.h"

#include <gtest/gtest.h>

#include <string>

#include "protocols/tests/atfbase/atftestbytes.h"

namespace
{
TEST(UserDefStructs, PlayerReferencesReadBackWhatIsWritten)
{
    PString out;
    EXPECT_STREQ(Atf::composePlayerRef(3, "guest", 0x2AF, out), "player[3] guest;2AF");
    PString none;
    EXPECT_STREQ(Atf::composePlayerRef(-1, nullptr, 0, none), "player[-1];0");

    const struct
    {
        const char* text;
        const char* error;
        uint8_t seat;
        const char* name;
        uint32_t id;
    } rows[] = {
        {"player[3] guest;2AF", "", 3, "guest", 0x2AF},
        {"player[-1]", "", 255, "kept", 0},
        {"player[5] noid", "", 5, "noid", 0},
        {"player[5]x;7", "", 5, "kept", 0},
        {"observer", "", 255, "kept", 0},
        {"player[12]", "Assertion failed: , file casino/atf/UserDefStructs", 255, "kept", 0},
        {"player[x] a;1", "Assertion failed: , file casino/atf/UserDefStructs", 255, "kept", 0},
        {"player3]", "Assertion failed: , file casino/atf/UserDefStructs", 255, "kept", 0},
        {"player[3", "Assertion failed: , file casino/atf/UserDefStructs", 255, "kept", 0},
    };
    for (const auto& row : rows)
    {
        uint8_t seat = 7;
        PString name("kept");
        uint32_t id = 9;
        const std::string error = errorText([&] { Atf::parsePlayerRef(row.text, seat, name, id); });
        EXPECT_EQ(error.substr(0, strlen(row.error)), row.error) << row.text;
        EXPECT_EQ(error.empty(), !*row.error) << row.text;
        EXPECT_EQ(seat, row.seat) << row.text;
        EXPECT_STREQ(name.c_str(), row.name) << row.text;
        EXPECT_EQ(id, row.id) << row.text;
    }
}

TEST(UserDefStructs, PlayerRefIdAndMarks)
{
    EXPECT_EQ(Atf::playerRefId("a;1;ff"), 0xFFu);
    EXPECT_NE(errorText([] { Atf::playerRefId("none"); }), "");
    EXPECT_NE(errorText([] { Atf::playerRefId("a;0"); }), "");
    EXPECT_TRUE(Atf::hasClientOrGameMark("x;C;y"));
    EXPECT_TRUE(Atf::hasClientOrGameMark("x;G;y"));
    EXPECT_FALSE(Atf::hasClientOrGameMark("x;D;y"));
    EXPECT_TRUE(Atf::hasGameMark("x;G;"));
    EXPECT_FALSE(Atf::hasGameMark("x;C;"));
}

TEST(UserDefStructs, CountedTexts)
{
    const struct
    {
        const char* text;
        bool read;
        const char* out;
        size_t cursorAfter;
    } rows[] = {
        {"3:abcdef", true, "abc", 5}, {"0:", true, "", 2},  {"5:ab", false, "old", 2},
        {"3;abc", false, "old", 1},   {"12", false, "old", 2},
    };
    for (const auto& row : rows)
    {
        const char* cursor = row.text;
        PString out("old");
        EXPECT_EQ(Atf::readCountedText(cursor, out), row.read) << row.text;
        EXPECT_STREQ(out.c_str(), row.out) << row.text;
        EXPECT_EQ(static_cast<size_t>(cursor - row.text), row.cursorAfter) << row.text;
    }
}

TEST(UserDefStructs, EnvelopeReaders)
{
    const char* xml = "<message><msgid name='X'>2244</msgid><type>t</type><reqid>7</reqid><ticks>18446744073709551614</ticks>"
                      "<ticks2>5</ticks2><mtime>4000000000</mtime><struct></struct></message>";
    EXPECT_EQ(Atf::xmlGetMsgId(xml), 2244u);
    EXPECT_EQ(Atf::xmlGetReqId(xml), 7u);
    EXPECT_EQ(Atf::xmlGetTicks(xml), UINT64_MAX - 1);
    EXPECT_EQ(Atf::xmlGetTicks2(xml), 5u);
    EXPECT_EQ(Atf::xmlGetMtime(xml), 4000000000u);
    EXPECT_EQ(Atf::xmlGetNumber("/message/none", xml), 0);
    PString type, subtype;
    EXPECT_FALSE(Atf::xmlGetTypeAndSubtype(xml, type, subtype)) << "no subtype";
    EXPECT_STREQ(type.c_str(), "t");
    EXPECT_TRUE(Atf::xmlGetTypeAndSubtype("<message><type>a</type><subtype>b</subtype></message>", type, subtype));
    EXPECT_STREQ(subtype.c_str(), "b");
    EXPECT_FALSE(Atf::xmlGetTypeAndSubtype("<message><subtype>b</subtype></message>", type, subtype));
}
}
