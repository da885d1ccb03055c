#include "gui/myvipstatus.h"

#include <iterator>

#include "gui/lobbymodule.h"
#include "gui/wyxpoker.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
struct LevelTier
{
    int32_t level;
    int32_t tier;
};

constexpr LevelTier levelTiers[] = {{0, 0}, {8, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};

// The levels an option body may hold; any other target level is read as 5.
uint8_t storedTargetLevel(uint8_t level)
{
    return level == 8 || level < 6 ? level : 5;
}
} // namespace

int32_t vipTierOfLevel(int32_t level)
{
    for (const LevelTier& row : levelTiers)
        if (row.level == level)
            return row.tier;
    return 0;
}

bool MyVipStatusProgress::isTopLevelCapped(bool topLevelOffered) const
{
    return (currentLevel == 4 || currentLevel == 5) && !topLevelOffered;
}

const CommSrvTime& MyVipStatusProgress::periodEnd() const
{
    return currentLevel == 4 || currentLevel == 5 ? counters.secondPeriodEnd : counters.periodEnd;
}

void MyVipStatus::redrawLobbyStatus()
{
    AppModule::getLobbyModule().postSignal(lobbyStatusSignal, nullptr);
}

void MyVipStatus::compose(CommMsgBody& body) const
{
    body.composeINT8(barKind)
        .composeINT8(targetLevel)
        .composeINT8(goalCounter)
        .composeUINT32(static_cast<uint32_t>(goalValue))
        .composeBOOL(goalSound)
        .composeBOOL(myStatus)
        .composeBOOL(playerStatus)
        .composeUINT32(imageStyle)
        .composeBOOL(lobbyLink);
}

void MyVipStatus::parse(const CommMsgBody& body)
{
    if (body._size() != 0) {
        uint8_t kind = 0, target = 0, counter = 0;
        uint32_t value = 0, style = 0;
        bool sound = false, mine = false, players = false, link = false;
        CommMsgParser parser(body);
        parser.parseBYTE(kind)
            .parseBYTE(target)
            .parseBYTE(counter)
            .parseUINT32(value)
            .parseBOOL(sound)
            .parseBOOL(mine)
            .parseBOOL(players)
            .parseUINT32(style)
            .parseBOOL(link);
        barKind = static_cast<int8_t>(kind);
        targetLevel = static_cast<int8_t>(storedTargetLevel(target));
        goalCounter = static_cast<int8_t>(counter);
        goalValue = static_cast<int32_t>(value);
        goalSound = sound;
        myStatus = mine;
        playerStatus = players;
        imageStyle = style;
        lobbyLink = link;
    }
    redrawLobbyStatus();
}
