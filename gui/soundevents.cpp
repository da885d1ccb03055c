#include "gui/soundevents.h"

#include <array>

#include "plib/perror.h"

SoundEventName soundEventNames[soundEventCount] = {
    {0, "TXTCLI_Attention", {}, 0, true},
    {1, "TXTCLI_Card_dealt", {}, 4, true},
    {2, "TXTCLI_Chips_moved_to_pot", {}, 4, true},
    {3, "TXTCLI_Chips_moved_from_pot", {}, 4, true},
    {4, "TXTCLI_Check", {}, 4, true},
    {5, "TXTCLI_Bet__action", {}, 4, true},
    {6, "TXTCLI_Raise", {}, 4, true},
    {7, "TXTCLI_Fold", {}, 0, true},
    {8, "TXTCLI_Time_warning", {}, 6, true},
    {17, "TXTCLI_End_break_warning", {}, 2, true},
    {9, "TXTCLI_Information", {}, 2, false},
    {10, "TXTCLI_Question", {}, 2, false},
    {11, "TXTCLI_Warning", {}, 2, false},
    {12, "TXTCLI_Error", {}, 0, false},
    {13, "TXTCLI_Achievement", {}, 0, true},
    {14, "TXTCLI_Rallo_Animation", {}, 10, false},
    {15, nullptr, {}, 11, false},
    {16, nullptr, {}, 12, false},
    {18, "TXTCLI_VIP_Steps", {}, 5, true},
    {19, "TXTCLI_VIP_Status_Animation", {}, 5, true},
    {20, "TXTCLI_Knockout", {}, 5, true},
    {21, nullptr, {}, 5, false},
    {22, nullptr, {}, 5, false},
    {23, nullptr, {}, 5, false},
    {24, nullptr, {}, 5, false},
    {25, nullptr, {}, 5, false},
    {26, nullptr, {}, 5, false},
    {27, nullptr, {}, 5, false},
    {28, nullptr, {}, 5, false},
    {29, nullptr, {}, 5, false},
    {30, nullptr, {}, 5, false},
    {31, nullptr, {}, 5, false},
    {32, nullptr, {}, 5, false},
    {33, nullptr, {}, 5, false},
    {34, nullptr, {}, 5, false},
    {35, nullptr, {}, 5, false},
    {36, "TXTCLI_Zuda_dod_Idozi", {}, 5, false},
    {37, nullptr, {}, 5, false},
    {38, nullptr, {}, 5, false},
    {39, nullptr, {}, 5, false},
    {40, nullptr, {}, 5, false},
    {41, nullptr, {}, 5, false},
    {42, nullptr, {}, 5, false},
    {43, nullptr, {}, 5, false},
    {44, nullptr, {}, 5, false},
    {45, nullptr, {}, 5, false},
    {46, nullptr, {}, 5, false},
    {47, nullptr, {}, 5, false},
    {48, nullptr, {}, 5, false},
    {49, nullptr, {}, 5, false},
    {50, nullptr, {}, 5, false},
    {51, nullptr, {}, 5, false},
    {52, nullptr, {}, 5, false},
    {53, nullptr, {}, 5, false},
    {54, nullptr, {}, 5, false},
    {55, nullptr, {}, 5, false},
    {56, nullptr, {}, 5, false},
    {57, nullptr, {}, 5, false},
    {58, "TXTCLI_Orvel_Rewards", {}, 5, false},
    {59, nullptr, {}, 5, false},
    {60, nullptr, {}, 5, false},
    {61, nullptr, {}, 5, false},
    {62, nullptr, {}, 5, false},
    {63, nullptr, {}, 5, false},
    {64, nullptr, {}, 5, false},
    {65, nullptr, {}, 5, false},
    {66, nullptr, {}, 5, false},
    {67, nullptr, {}, 5, false},
    {68, nullptr, {}, 5, false},
    {69, nullptr, {}, 5, false},
    {70, nullptr, {}, 5, false},
    {71, nullptr, {}, 5, false},
    {72, nullptr, {}, 5, false},
    {73, nullptr, {}, 5, false},
    {74, nullptr, {}, 5, false},
    {75, nullptr, {}, 5, false},
    {76, nullptr, {}, 5, false},
    {77, nullptr, {}, 5, false},
    {78, nullptr, {}, 5, false},
};

namespace
{

// Array position by event number, built at the first lookup.
const std::array<uint8_t, soundEventCount>& positionByEvent()
{
    static const std::array<uint8_t, soundEventCount> positions = [] {
        std::array<uint8_t, soundEventCount> built{};
        for (size_t i = 0; i < soundEventCount; ++i)
            built[static_cast<size_t>(soundEventNames[i].event)] = static_cast<uint8_t>(i);
        return built;
    }();
    return positions;
}

} // namespace

SoundEventName& soundEventRecord(int32_t event)
{
    if (event < 0 || static_cast<size_t>(event) >= soundEventCount)
        throw PAssert("", "gui/WyxPoker", __LINE__);
    return soundEventNames[positionByEvent()[static_cast<size_t>(event)]];
}

const CliMsgId& soundEventTextId(SoundEventName& record)
{
    if (record.textKey && record.textId == CliMsgId())
        record.textId = CliMsgId(record.textKey);
    return record.textId;
}
