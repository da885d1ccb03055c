#ifndef gui_soundevents_h_included
#define gui_soundevents_h_included

#include <cstddef>
#include <cstdint>

#include "plib/climsgid.h"

// The display name, group and switchability of one of the sound player's events.
struct SoundEventName
{
    int32_t event;
    const char* textKey; // "TXTCLI_..." key of the name; null: the event has no name
    CliMsgId textId;     // resolved from textKey at the first lookup of the name
    uint8_t group;       // carried as data
    bool configurable;   // switch, user file and volume in the sound settings
};

constexpr size_t soundEventCount = 79;

// The records in the order the sound settings list them: events 0 to 8, 17, 9 to 16, 18 to 78.
// Main thread only (the text ids are filled in place).
extern SoundEventName soundEventNames[soundEventCount];

// The record of an event number; PAssert for a number outside 0 to 78.
SoundEventName& soundEventRecord(int32_t event);
// The record's text id, resolved on the first call (the null id for an event without a name).
const CliMsgId& soundEventTextId(SoundEventName& record);

#endif
