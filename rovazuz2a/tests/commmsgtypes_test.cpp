#include "rovazuz2a/commmsgtypes.h"

#include <gtest/gtest.h>

namespace
{
// The arithmetic R test agrees with the table's R column for every byte value.
TEST(CommMsgTypes, ReadOnlyTestMatchesTableForEveryType)
{
    int readOnlyCount = 0;
    for (int t = 0; t < 256; ++t) {
        const CommMsgTypeInfo* info = commMsgTypeInfo(static_cast<uint8_t>(t));
        bool tableSays = info && info->readOnly;
        EXPECT_EQ(commMsgTypeIsReadOnly(static_cast<uint8_t>(t)), tableSays) << "type " << t;
        readOnlyCount += tableSays;
    }
    EXPECT_EQ(readOnlyCount, 12);
}

TEST(CommMsgTypes, NamedEdgeCases)
{
    struct Row
    {
        const char* name;
        uint8_t type;
        bool readOnly;
        bool routed;
    };
    const Row rows[] = {
        {"client user message", 0x1E, true, true},
        {"light count update, highest handled", 0x5B, true, true},
        {"below the first R type", 0x1D, false, false},
        {"client disconnect", 0x20, false, true},
        {"past the last type", 0x5C, false, false},
        {"lowest handled", 0x04, false, true},
        {"no meaning", 0x03, false, false},
        {"register reply is sent only", 0x05, false, false},
        {"service request is sent only", 0x07, false, false},
        {"pool timer", 0x51, false, false},
        {"physical connect", 0x01, false, false},
    };
    for (const Row& row : rows) {
        const CommMsgTypeInfo* info = commMsgTypeInfo(row.type);
        EXPECT_EQ(commMsgTypeIsReadOnly(row.type), row.readOnly) << row.name;
        EXPECT_EQ(info != nullptr && info->routed, row.routed) << row.name;
    }
}

TEST(CommMsgTypes, HandledTypesSpanFourToFiveB)
{
    for (int t = 0; t < 256; ++t) {
        const CommMsgTypeInfo* info = commMsgTypeInfo(static_cast<uint8_t>(t));
        if (info && info->routed) {
            EXPECT_GE(t, 0x04);
            EXPECT_LE(t, 0x5B);
        }
    }
    EXPECT_STREQ(commMsgTypeInfo(0x4F)->name, "_COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT");
    EXPECT_STREQ(commMsgTypeInfo(0x40)->name, "_COMM_MSGTYPE_CONNQUALITY_CLISUBSCR");
}

TEST(CommMsgTypes, TimerKindsAreNeitherRoutedNorReadOnly)
{
    const uint8_t kinds[] = {_TIMER_PHYSRECONNECT, _TIMER_RESUBSCR_LIGHT, _TIMER_SUBSCR_LIGHT_COUNTING,
                             _TIMER_PERFORMANCE_TRAFFIC_C, _TIMER_PERFORMANCE_COUNTING, _TIMER_SUBSCR_COUNTING,
                             _TIMER_DELSUBSCR, _TIMER_RESUBSCR, _TIMER_RECONN};
    for (uint8_t kind : kinds) {
        EXPECT_FALSE(commMsgTypeIsReadOnly(kind)) << int(kind);
        EXPECT_EQ(commMsgTypeInfo(kind), nullptr) << int(kind);
        EXPECT_EQ(commTimerIsCounting(kind), kind == 0xF9 || kind == 0xFC) << int(kind);
    }
}
} // namespace
