#include "gui/depositlimitcontainer.h"

#include <string>

#include <gtest/gtest.h>

#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/wiretestutil.h"
#include "plib/perror.h"

namespace
{
// 2026-12-17 10:30:05, a Thursday.
Wire& time1(Wire& wire)
{
    return wire.i16(2026).byte(12).byte(17).byte(10).byte(30).byte(5).byte(4);
}
// 2027-01-02 03:04:05, a Saturday.
Wire& time2(Wire& wire)
{
    return wire.i16(2027).byte(1).byte(2).byte(3).byte(4).byte(5).byte(6);
}

Wire limitItem(int32_t limit, int32_t amount3, int32_t amount2, int32_t threshold)
{
    Wire item;
    item.i32(DepositLimitContainer::depositLimitItem).i32(static_cast<uint32_t>(limit));
    return time2(item)
        .i32(static_cast<uint32_t>(amount3))
        .i32(static_cast<uint32_t>(amount2))
        .i32(static_cast<uint32_t>(threshold));
}

// The newer form: header {A, time}, then the items.
Wire newerForm(uint32_t headerA, const std::vector<Wire>& items)
{
    Wire header;
    time1(header.i32(headerA));
    Wire wire;
    wire.nested(header).i32(static_cast<uint32_t>(items.size()));
    for (const Wire& item : items)
        wire.nested(item);
    return wire;
}

DepositLimitContainer parsed(const Wire& wire, bool newerForm)
{
    const CommMsgBody body = bodyOf(wire);
    CommMsgParser parser(body);
    DepositLimitContainer container;
    container.parse(parser, newerForm);
    return container;
}

CommSrvTime srvTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second)
{
    CommSrvTime t;
    t._year = year;
    t._month = month;
    t._day = day;
    t._hour = hour;
    t._minute = minute;
    t._second = second;
    return t;
}

class DepositLimitContainerTest : public AppModuleTest
{
};
} // namespace

TEST_F(DepositLimitContainerTest, AFreshContainerHasNoLimitAndNoAmounts)
{
    const DepositLimitContainer container;
    EXPECT_TRUE(container.hasNoLimit());
    EXPECT_EQ(container.headerA, 0u);
    EXPECT_EQ(container.headerB, 0);
    EXPECT_EQ(container.amount2, -1);
    EXPECT_EQ(container.amount3, -1);
    EXPECT_EQ(container.threshold, -1);
    EXPECT_EQ(container.itemTime, CommSrvTime());
}

TEST_F(DepositLimitContainerTest, TheNewerFormTakesTheLimitItemAndSkipsTheOthers)
{
    Wire skipped1;
    skipped1.i32(1).i32(99).str("anything");
    Wire skipped30;
    skipped30.i32(30);
    Wire unknown;
    unknown.i32(5).i32(7);
    const DepositLimitContainer container =
        parsed(newerForm(9, {skipped1, skipped30, limitItem(500000, 300, 200, -1), unknown}), true);
    EXPECT_EQ(container.headerA, 9u);
    EXPECT_EQ(container.headerTime, srvTime(2026, 12, 17, 10, 30, 5));
    EXPECT_EQ(container.limit, 500000);
    EXPECT_EQ(container.amount3, 300);
    EXPECT_EQ(container.amount2, 200);
    EXPECT_EQ(container.threshold, -1); // widened with its sign
    EXPECT_EQ(container.itemTime, srvTime(2027, 1, 2, 3, 4, 5));
    EXPECT_FALSE(container.hasNoLimit());
    EXPECT_TRUE(log.has("Unknown deposit limit type 5"));
    EXPECT_FALSE(log.has("Unknown deposit limit type 1"));
    EXPECT_FALSE(log.has("Unknown deposit limit type 30"));
}

TEST_F(DepositLimitContainerTest, ALaterLimitItemOverwritesAnEarlierOne)
{
    const DepositLimitContainer container =
        parsed(newerForm(0, {limitItem(100, 1, 2, 3), limitItem(-1, 4, 5, 6000)}), true);
    EXPECT_EQ(container.limit, -1);
    EXPECT_TRUE(container.hasNoLimit());
    EXPECT_EQ(container.amount3, 4);
    EXPECT_EQ(container.amount2, 5);
    EXPECT_EQ(container.threshold, 6000);
}

TEST_F(DepositLimitContainerTest, TheOlderFormLeavesTheThresholdAndTheHeaderUnset)
{
    // A newer answer first: parsing again resets what the older form does not carry.
    DepositLimitContainer container = parsed(newerForm(9, {limitItem(1, 2, 3, 4)}), true);
    Wire older;
    older.i32(250000);
    time2(older).i32(0xFFFFFF9Cu).i32(7);
    const CommMsgBody body = bodyOf(older);
    CommMsgParser parser(body);
    container.parse(parser, false);
    EXPECT_EQ(container.limit, 250000);
    EXPECT_EQ(container.itemTime, srvTime(2027, 1, 2, 3, 4, 5));
    EXPECT_EQ(container.amount3, -100);
    EXPECT_EQ(container.amount2, 7);
    EXPECT_EQ(container.threshold, -1);
    EXPECT_EQ(container.headerA, 0u);
    EXPECT_EQ(container.headerTime, CommSrvTime());
}

TEST_F(DepositLimitContainerTest, ABodyThatEndsEarlyIsTheReadersError)
{
    Wire shortItem;
    shortItem.i32(DepositLimitContainer::depositLimitItem).i32(100);
    Wire header;
    time1(header.i32(0));
    Wire countBeyondItems;
    countBeyondItems.nested(header).i32(0xFFFFFFFFu);
    Wire olderCut;
    olderCut.i32(100).i16(2026);
    const struct
    {
        const char* name;
        Wire wire;
        bool newerForm;
    } cases[] = {
        {"item cut inside its fields", newerForm(0, {shortItem}), true},
        {"count beyond the items", countBeyondItems, true},
        {"older form cut in its time", olderCut, false},
    };
    for (const auto& c : cases) {
        const CommMsgBody body = bodyOf(c.wire);
        CommMsgParser parser(body);
        DepositLimitContainer container;
        EXPECT_THROW(container.parse(parser, c.newerForm), PError) << c.name;
    }
}

namespace
{
struct ComposeCase
{
    const char* name;
    int64_t limit;
    uint32_t wireLimit;
};

class DepositLimitCompose : public DepositLimitContainerTest, public ::testing::WithParamInterface<ComposeCase>
{
};
} // namespace

TEST_P(DepositLimitCompose, WritesTheLimitAs32BitsWithW1W2AndFalse)
{
    const ComposeCase& c = GetParam();
    module->setLogInFlags(0x80000102u);
    module->setUserFlags(0x0A0B0C0D0E0F1011ull);
    DepositLimitContainer container;
    container.limit = c.limit;
    CommMsgBody body;
    container.compose(body);
    EXPECT_EQ(bodyBytes(body), Wire().i32(c.wireLimit).i32(0x80000102u).i64(0x0A0B0C0D0E0F1011ull).byte(0).bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DepositLimitCompose,
                         ::testing::Values(ComposeCase{"ThreeBillionCents", 3000000000LL, 0x7FFFFFFFu},
                                           ComposeCase{"NoLimit", -1, 0xFFFFFFFFu},
                                           ComposeCase{"LargestThatFits", 0x7FFFFFFF, 0x7FFFFFFFu},
                                           ComposeCase{"BelowTheSmallest", -3000000000LL, 0x7FFFFFFFu},
                                           ComposeCase{"SmallestThatFits", -2147483648LL, 0x80000000u},
                                           ComposeCase{"FiftyDollars", 5000, 0x1388u}),
                         [](const ::testing::TestParamInfo<ComposeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DepositLimitContainerTest, LimitAmountsShowNoneOrTheDollarAmount)
{
    const struct
    {
        int64_t cents;
        const char* text;
    } cases[] = {
        {-1, "TXTCLI_None"}, // the fixture's client texts show their keys
        {0, "0"},
        {500050, "5,000.50"},
    };
    for (const auto& c : cases) {
        PString out("");
        EXPECT_STREQ(formatLimitAmount(c.cents, out).c_str(), c.text) << c.cents;
    }
}
