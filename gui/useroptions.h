#ifndef gui_useroptions_h_included
#define gui_useroptions_h_included

#include <cstdint>
#include <span>

// How a user option read at start is turned into its value.
enum class UserOptionRule
{
    switchValue,      // non-zero = on
    number,           // as read
    sectionSwitch,    // a switch read from its own section only
    lowBit,           // the lowest bit
    textSize,         // -2..2, else 0
    listFont,         // 0..3, else 0
    lustroProgress,   // 1 when non-zero, else 3
    animate,          // 0 and 1 become 10 and 11, 2 to 9 become 13 (written back); others kept
    animateVezov,     // number, then the animation log line
    chatTab,          // number with bit 8 set
    muckLoseDef,      // default 1 for a new user, else 0; always written back
    muckLose,         // switch, default MuckLoseDef
    dontShowFolded,   // switch, default the raw MuckLose value
    dontShowWin,      // switch, default MuckLoseDef
    multiBuyIn,       // limited to 1..8
    blinkRate,        // 0, 1 and 2 become 2
    ignoreTournReg,   // migrated to DontShowDialog/TournUnregConfirmation and removed
    testCashier,      // bit 27 of the account flags
    userText,         // a text of section User
    mailSwitch,       // a switch of section User, default the current mail switch
    realMoney,        // money mode 2 when non-zero, else 1
    vizuText,         // a text option (VizuOption over Options)
    autoBuyIn40,      // number, with the migration of AutoBuyIn-35-100
    sharing,          // the four sharing switches
    autoReload,       // the automatic rebuy settings
    saveMyHands,      // switch with its folder
    saveSummaries,    // switch with its folder
    showAnnouncements,
    popupAnnouncements,
    chatAnnouncements,
    noteFilePath,     // replaces the notes folder when present
    seatPref,         // nine preferred seats
    autoCenterSeat,   // number, computed from two older keys when missing
    betSlider,        // sixteen shortcut numbers
    appIniNumber,     // a number of the application ini's section open
    optionsOnlySwitch // a switch read from section Options only
};

// One user option: its key, the section it is read from directly (null: Options, overridden by
// VizuOption), its default and its rule.
struct UserOptionRow
{
    const char* key;
    const char* section;
    int32_t defaultValue;
    UserOptionRule rule;
};

// The options read in the start sequence's option step, in their reading order.
std::span<const UserOptionRow> userOptionTable();

#endif
