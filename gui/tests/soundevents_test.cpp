#include "gui/soundevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plib/perror.h"

namespace
{

// The records by event number; a row stands for the events first to last.
struct ExpectedEvents
{
    int32_t first;
    int32_t last;
    const char* textKey;
    uint8_t group;
    bool configurable;
};

const ExpectedEvents expectedEvents[] = {
    {0, 0, "TXTCLI_Attention", 0, true},
    {1, 1, "TXTCLI_Card_dealt", 4, true},
    {2, 2, "TXTCLI_Chips_moved_to_pot", 4, true},
    {3, 3, "TXTCLI_Chips_moved_from_pot", 4, true},
    {4, 4, "TXTCLI_Check", 4, true},
    {5, 5, "TXTCLI_Bet__action", 4, true},
    {6, 6, "TXTCLI_Raise", 4, true},
    {7, 7, "TXTCLI_Fold", 0, true},
    {8, 8, "TXTCLI_Time_warning", 6, true},
    {9, 9, "TXTCLI_Information", 2, false},
    {10, 10, "TXTCLI_Question", 2, false},
    {11, 11, "TXTCLI_Warning", 2, false},
    {12, 12, "TXTCLI_Error", 0, false},
    {13, 13, "TXTCLI_Achievement", 0, true},
    {14, 14, "TXTCLI_Rallo_Animation", 10, false},
    {15, 15, nullptr, 11, false},
    {16, 16, nullptr, 12, false},
    {17, 17, "TXTCLI_End_break_warning", 2, true},
    {18, 18, "TXTCLI_VIP_Steps", 5, true},
    {19, 19, "TXTCLI_VIP_Status_Animation", 5, true},
    {20, 20, "TXTCLI_Knockout", 5, true},
    {21, 35, nullptr, 5, false},
    {36, 36, "TXTCLI_Zuda_dod_Idozi", 5, false},
    {37, 57, nullptr, 5, false},
    {58, 58, "TXTCLI_Orvel_Rewards", 5, false},
    {59, 78, nullptr, 5, false},
};

std::string keyText(const char* key)
{
    return key ? key : "(none)";
}

} // namespace

TEST(SoundEventNames, EveryEventHasItsRecord)
{
    int32_t covered = 0;
    for (const ExpectedEvents& row : expectedEvents) {
        for (int32_t event = row.first; event <= row.last; ++event, ++covered) {
            const SoundEventName& record = soundEventRecord(event);
            EXPECT_EQ(record.event, event);
            EXPECT_EQ(keyText(record.textKey), keyText(row.textKey)) << event;
            EXPECT_EQ(record.group, row.group) << event;
            EXPECT_EQ(record.configurable, row.configurable) << event;
        }
    }
    EXPECT_EQ(covered, 79);
}

TEST(SoundEventNames, ArrayKeepsTheSettingsOrder)
{
    std::vector<int32_t> expected;
    for (int32_t event = 0; event <= 8; ++event)
        expected.push_back(event);
    expected.push_back(17);
    for (int32_t event = 9; event <= 16; ++event)
        expected.push_back(event);
    for (int32_t event = 18; event <= 78; ++event)
        expected.push_back(event);
    std::vector<int32_t> order;
    for (const SoundEventName& record : soundEventNames)
        order.push_back(record.event);
    EXPECT_EQ(order, expected);
}

TEST(SoundEventNames, LookupsByNumber)
{
    EXPECT_EQ(&soundEventRecord(78), &soundEventNames[soundEventCount - 1]);
    EXPECT_EQ(&soundEventRecord(17), &soundEventNames[9]);
    EXPECT_EQ(&soundEventRecord(9), &soundEventNames[10]);
    EXPECT_THROW(soundEventRecord(79), PAssert);
    EXPECT_THROW(soundEventRecord(-1), PAssert);
}

TEST(SoundEventNames, NamesResolveToTheirTextIds)
{
    SoundEventName& knockout = soundEventRecord(20);
    const CliMsgId id = soundEventTextId(knockout);
    EXPECT_NE(id, CliMsgId());
    EXPECT_EQ(id, CliMsgId::find("TXTCLI_Knockout"));
    EXPECT_EQ(knockout.textId, id);
    EXPECT_EQ(soundEventTextId(soundEventRecord(15)), CliMsgId());
}
