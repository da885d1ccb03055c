#include "gui/playerstatusreply.h"

#include <string>

#include <gtest/gtest.h>

#include "gui/tests/wiretestutil.h"
#include "plib/perror.h"

namespace
{
// A whole status block, written field by field; cuts[n] is its length after field n.
struct BlockWire
{
    Wire wire;
    size_t cuts[34] = {};

    BlockWire()
    {
        Wire entry;
        entry.str("x").i64(1).i64(2);
        int field = 0;
        auto cut = [&] { cuts[++field] = wire.bytes.size(); };
        wire.i32(0x3C), cut();                       // 1 client flags
        wire.i32(0x100), cut();                      // 2 W1
        wire.i64(0x1000000000), cut();               // 3 W2
        wire.i32(0x8000000), cut();                  // 4 W5
        wire.i64(uint64_t{1} << 55), cut();          // 5 W6
        wire.i16(2026).byte(12).byte(17).i32(0), cut(); // 6 first server time
        wire.i64(0), cut();                          // 7 second server time
        wire.i64(5), cut();                          // 8 W7
        wire.str("ABC"), cut();                      // 9 account code
        wire.i32(0xFFFFFFFF), cut();                 // 10
        wire.str("DE"), cut();                       // 11 country
        wire.i32(0), cut();                          // 12
        wire.i32(2), cut();                          // 13 count
        wire.nested(entry).nested(entry), cut();     // 14 entries
        wire.str("Farm User"), cut();                // 15 user id
        wire.i64(0), cut();                          // 16
        wire.i64(99), cut();                         // 17 account value
        wire.i32(7), cut();                          // 18 picture id
        wire.str("a@b.test"), cut();                 // 19 e-mail
        wire.str("u20"), cut();                      // 20
        wire.str("u21"), cut();                      // 21
        wire.str("F"), cut();                        // 22 gender
        wire.date(1990, 1, 2), cut();                // 23
        wire.str("Main 1"), cut();                   // 24 street
        wire.str("Back"), cut();                     // 25 second line
        wire.str("Town"), cut();                     // 26 city
        wire.str("BY"), cut();                       // 27 state
        wire.str("12345"), cut();                    // 28 postal code
        wire.i32(0), cut();                          // 29
        wire.str("Ann"), cut();                      // 30 first name
        wire.str("Lee"), cut();                      // 31 last name
        wire.str("extra"), cut();                    // 32 account text
        wire.i64(0), cut();                          // 33
    }
};

PlayerStatusBlock read(const std::string& bytes)
{
    Wire wire;
    wire.raw(bytes);
    const CommMsgBody body = bodyOf(wire);
    CommMsgParser parser(body);
    PlayerStatusBlock block;
    block.parse(parser);
    EXPECT_TRUE(parser.parseEnded());
    return block;
}
} // namespace

TEST(PlayerStatusBlockTest, AWholeBlockGivesEveryFieldInWireOrder)
{
    const BlockWire whole;
    const PlayerStatusBlock block = read(whole.wire.bytes);
    EXPECT_EQ(block.fieldsRead, PlayerStatusBlock::lastField);
    EXPECT_TRUE(block.hasClientFlags);
    EXPECT_EQ(block.clientFlags, 0x3Cu);
    EXPECT_EQ(block.w1, 0x100u);
    EXPECT_EQ(block.w2, 0x1000000000u);
    EXPECT_EQ(block.w5, 0x8000000u);
    EXPECT_EQ(block.w6, uint64_t{1} << 55);
    EXPECT_EQ(block.serverTime1._year, 2026);
    EXPECT_EQ(block.serverTime1._month, 12);
    EXPECT_EQ(block.w7, 5u);
    EXPECT_EQ(block.accountCode, PString("ABC"));
    EXPECT_EQ(block.country, PString("DE"));
    EXPECT_EQ(block.entryCount, 2u);
    EXPECT_EQ(block.userId, PString("Farm User"));
    EXPECT_EQ(block.accountValue, 99u);
    EXPECT_EQ(block.pictureId, 7u);
    EXPECT_EQ(block.email, PString("a@b.test"));
    EXPECT_EQ(block.gender, PString("F"));
    EXPECT_EQ(block.street, PString("Main 1"));
    EXPECT_EQ(block.street2, PString("Back"));
    EXPECT_EQ(block.city, PString("Town"));
    EXPECT_EQ(block.state, PString("BY"));
    EXPECT_EQ(block.postalCode, PString("12345"));
    EXPECT_EQ(block.firstName, PString("Ann"));
    EXPECT_EQ(block.lastName, PString("Lee"));
    EXPECT_EQ(block.accountText, PString("extra"));
}

TEST(PlayerStatusBlockTest, TheLastFieldMayBeMissing)
{
    const BlockWire whole;
    const PlayerStatusBlock block = read(whole.wire.bytes.substr(0, whole.cuts[32]));
    EXPECT_EQ(block.fieldsRead, PlayerStatusBlock::lastField);
    EXPECT_EQ(block.accountText, PString("extra"));
}

// A block cut anywhere before its last field (but at the start, where the client flags may be
// missing) is refused after the fields before the cut, inside a field too.
TEST(PlayerStatusBlockTest, ABlockThatEndsEarlyKeepsTheFieldsReadBeforeTheBreak)
{
    const BlockWire whole;
    for (int field = 1; field < PlayerStatusBlock::lastField - 1; ++field) {
        for (size_t extra : {size_t{0}, size_t{1}}) {
            const size_t length = whole.cuts[field] + extra;
            if (extra && length >= whole.cuts[field + 1])
                continue;
            Wire wire;
            wire.raw(whole.wire.bytes.substr(0, length));
            const CommMsgBody body = bodyOf(wire);
            CommMsgParser parser(body);
            PlayerStatusBlock block;
            EXPECT_THROW(block.parse(parser), PParserError) << field << "+" << extra;
            EXPECT_EQ(block.fieldsRead, field) << field << "+" << extra;
        }
    }
}

TEST(PlayerStatusBlockTest, AnEmptyBlockHasNoClientFlagsAndBreaksAtTheFirstWord)
{
    const CommMsgBody empty;
    CommMsgParser parser(empty);
    PlayerStatusBlock block;
    EXPECT_THROW(block.parse(parser), PParserError);
    EXPECT_FALSE(block.hasClientFlags);
    EXPECT_EQ(block.fieldsRead, PlayerStatusBlock::clientFlagsField);
}

TEST(PlayerStatusBlockTest, AnEntryCountAboveTheEntriesGivenIsRefusedWithoutSizingAnything)
{
    const BlockWire whole;
    Wire wire;
    wire.raw(whole.wire.bytes.substr(0, whole.cuts[12])).i32(0xFFFFFFFF);
    wire.raw(whole.wire.bytes.substr(whole.cuts[13]));
    const CommMsgBody body = bodyOf(wire);
    CommMsgParser parser(body);
    PlayerStatusBlock block;
    EXPECT_THROW(block.parse(parser), PParserError);
    EXPECT_EQ(block.fieldsRead, PlayerStatusBlock::entryCountField);
}

TEST(PlayerStatusBlockTest, ADamagedEntryIsRefused)
{
    const BlockWire whole;
    Wire shortEntry;
    shortEntry.str("x").i64(1);
    Wire wire;
    wire.raw(whole.wire.bytes.substr(0, whole.cuts[12])).i32(1).nested(shortEntry);
    wire.raw(whole.wire.bytes.substr(whole.cuts[14]));
    const CommMsgBody body = bodyOf(wire);
    CommMsgParser parser(body);
    PlayerStatusBlock block;
    EXPECT_THROW(block.parse(parser), PParserError);
    EXPECT_EQ(block.fieldsRead, PlayerStatusBlock::entryCountField);
}

namespace
{
struct ActionCase
{
    const char* name;
    uint32_t type;
    Wire body;
    uint32_t targetSite;
    uint32_t migrationFlags;
    bool hasMigrationFlags;
    uint32_t minClientVersion;
    const char* text;
};

class PlayerStatusActionCase : public ::testing::TestWithParam<ActionCase>
{
};

Wire fields(std::initializer_list<uint32_t> numbers, const char* text = nullptr)
{
    Wire wire;
    for (uint32_t n : numbers)
        wire.i32(n);
    if (text)
        wire.str(text);
    return wire;
}
} // namespace

TEST_P(PlayerStatusActionCase, ReadsTheBodyItsTypeHas)
{
    const ActionCase& c = GetParam();
    Wire wire;
    wire.i32(c.type).nested(c.body).i32(0xABCD);
    const CommMsgBody body = bodyOf(wire);
    CommMsgParser parser(body);
    PlayerStatusAction action;
    action.parse(parser);
    EXPECT_EQ(action.type, c.type);
    EXPECT_EQ(action.targetSite, c.targetSite);
    EXPECT_EQ(action.migrationFlags, c.migrationFlags);
    EXPECT_EQ(action.hasMigrationFlags, c.hasMigrationFlags);
    EXPECT_EQ(action.minClientVersion, c.minClientVersion);
    EXPECT_EQ(action.text, PString(c.text));
    uint32_t next = 0;
    parser.parseUINT32(next);
    EXPECT_EQ(next, 0xABCDu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerStatusActionCase,
    ::testing::Values(ActionCase{"MigrationWithText", 1, fields({0x4000, 3, 120}, "move"), 0x4000, 3, false, 120, "move"},
                      ActionCase{"MigrationWithoutText", 1, fields({0x10, 0, 0}), 0x10, 0, false, 0, ""},
                      ActionCase{"OtherSiteWithFlags", 6, fields({0x4000, 9}), 0x4000, 9, true, 0, ""},
                      ActionCase{"OtherSiteWithoutFlags", 6, fields({0x4000}), 0x4000, 0, false, 0, ""},
                      ActionCase{"Message", 8, fields({}, "Hello"), 0, 0, false, 0, "Hello"},
                      ActionCase{"TermsBodyIsNotRead", 2, fields({1, 2, 3}), 0, 0, false, 0, ""},
                      ActionCase{"UnknownTypeBodyIsNotRead", 7, fields({1}, "x"), 0, 0, false, 0, ""}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST(PlayerStatusActionTest, ShortOrOverRunningActionsAreRefused)
{
    Wire overRun;
    overRun.i32(8).byte(0xFF).i32(100).str("x");
    const Wire rows[] = {
        fields({1}).nested(fields({0x4000, 3})), // migration without its minimum version
        fields({6}).nested(Wire()),              // no target
        fields({8}).nested(Wire()),              // no text
        fields({2}),                             // no body
        overRun,                                 // a body longer than the reply
    };
    for (const Wire& row : rows) {
        const CommMsgBody body = bodyOf(row);
        CommMsgParser parser(body);
        PlayerStatusAction action;
        EXPECT_THROW(action.parse(parser), PParserError);
    }
}

TEST(PlayerStatusActionTest, PreScanStopsAtTheFirstActionThatHoldsTheStatusBack)
{
    const struct
    {
        const char* name;
        Wire actions;
        uint32_t count;
        bool confirms;
    } rows[] = {
        {"no action", Wire(), 0, true},
        {"message only", fields({8}).nested(fields({}, "hi")), 1, true},
        {"migration and message", fields({1}).nested(fields({0, 0, 0})).i32(8).nested(fields({}, "hi")), 2, true},
        {"terms", fields({2}).nested(Wire()), 1, false},
        {"reconnect after a message", fields({8}).nested(fields({}, "hi")).i32(3).nested(Wire()), 2, false},
        {"damage after the terms is not looked at", fields({2}).nested(Wire()).i32(8), 5, false},
        {"a count beyond the terms' place", fields({4}).nested(Wire()).i32(2).nested(Wire()), 9, false},
    };
    for (const auto& row : rows) {
        const CommMsgBody body = bodyOf(row.actions);
        CommMsgParser parser(body);
        EXPECT_EQ(playerStatusConfirmsAtOnce(parser, row.count), row.confirms) << row.name;
        EXPECT_EQ(parser._shift(), 0u) << row.name; // the caller's parser stays where it was
    }
}

TEST(PlayerStatusActionTest, PreScanOfAListThatEndsEarlyIsRefused)
{
    const Wire rows[] = {
        fields({8}).nested(fields({}, "hi")),  // one action, count 4
        fields({8}),                           // a type without its body
        fields({8}).byte(0xFF).i32(0x7FFFFFFF), // a body longer than the reply
    };
    for (const Wire& row : rows) {
        const CommMsgBody body = bodyOf(row);
        EXPECT_THROW(playerStatusConfirmsAtOnce(CommMsgParser(body), 4), PParserError);
    }
    const CommMsgBody empty;
    EXPECT_THROW(playerStatusConfirmsAtOnce(CommMsgParser(empty), 0xFFFFFFFF), PParserError);
}
