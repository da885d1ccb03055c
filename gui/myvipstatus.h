#ifndef gui_myvipstatus_h_included
#define gui_myvipstatus_h_included

#include <cstdint>

#include "plib/commsrvtime.h"

class CommMsgBody;

// The tier number of a status level: 0 -> 0, 8 -> 1, 1..5 -> 2..6, any other level 0.
int32_t vipTierOfLevel(int32_t level);

// The player's own status progress, as far as the application module reads it; the loyalty part
// fills it from the lobby's replies and recomputes the current level from the counters.
class MyVipStatusProgress
{
public:
    static constexpr int32_t levelUnknown = -1;
    // What the lobby's progress bar follows.
    enum BarKind : int8_t
    {
        barRewards = 0,
        barLevel = 1,
        barVppGoal = 2,
        barNone = 3,
    };

    // Level 5 is shown as level 4 while the top level is not offered.
    bool isTopLevelCapped(bool topLevelOffered) const;
    // The month or the year count, as the counter block chooses (hundredths).
    uint64_t progressCounter() const { return counters.onYear ? yearVpp : monthVpp; }
    // The end of the status period: levels 4 and 5 run to the second end date.
    const CommSrvTime& periodEnd() const;

    int8_t targetLevel = 0; // 0: always the next level
    int32_t currentLevel = levelUnknown;
    int8_t barKind = barNone;
    int8_t goalCounter = 0; // 0 counter 0, 1 month, 2 year, 3 lifetime
    int32_t goalValue = 0;  // VPPs
    bool goalSound = false;
    uint32_t counter0 = 0;
    uint64_t monthVpp = 0; // hundredths
    uint64_t yearVpp = 0;  // hundredths
    uint32_t lifetimeVpp = 0;

    // The counter block: the progress between the current level's start and the next level's
    // threshold (hundredths, like the counters), the status period and the status page's steps.
    struct CounterBlock
    {
        bool onYear = false;
        uint64_t levelStart = 0;
        uint64_t nextThreshold = 0;
        CommSrvTime periodEnd;
        CommSrvTime secondPeriodEnd;
        uint32_t warningDays = 0;
        uint32_t currentStep = 0;
        uint32_t stepCount = 0;
    };
    CounterBlock counters;
};

// The user's display options of the status, stored on the server as client persistent option 35,
// with the progress record they belong to. Main thread only.
class MyVipStatus : public MyVipStatusProgress
{
public:
    static constexpr uint32_t optionsId = 35;
    // The lobby module's signal that redraws the status.
    static constexpr int32_t lobbyStatusSignal = 15;

    // Posts lobbyStatusSignal to the lobby module (PAssert without one).
    static void redrawLobbyStatus();

    // Appends the option body: bar kind, target level, goal counter, goal value, goal sound, my
    // status, player status, image style, lobby link.
    void compose(CommMsgBody& body) const;
    // Reads an option body (an empty one changes nothing); a target level other than 0 to 5 and 8
    // is kept as 5. A damaged body throws the parser's error and changes nothing. Then the lobby
    // redraws the status (PAssert without a lobby module).
    void parse(const CommMsgBody& body);

    bool publish = false; // sent to the server with message 381, not stored in the body
    bool myStatus = false;
    bool playerStatus = true;
    uint32_t imageStyle = 0;
    bool lobbyLink = true;
};

#endif
