#ifndef gui_localhistoryitem_h_included
#define gui_localhistoryitem_h_included

#include <cstdint>
#include <vector>

#include "gui/wyxpoker.h"
#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

// One finished hand as a table window hands it to the hand-history store.
struct AppModule::LocalHistoryItem
{
    uint64_t handId = 0;
    uint64_t tableId = 0;
    PString title;
    PString fileTitle; // the file name after the date, from the table's hand formatter
    // The two name fields of the hand: a later delivery fills them only while they are empty.
    PString tableName;
    PString tournName;
    PString text;  // the hand history written to the file (client text)
    PString text2; // a hand without it is never written to the file
    CommMsgBody body;
    uint32_t date = 0; // year in bits 0-15, month in bits 16-23, day in bits 24-31
    std::vector<PString> lines;
};

// The record under which the store keeps a hand: pending from its first delivery, then stored.
struct AppModule::LocalHistoryItemEx : AppModule::LocalHistoryItem
{
    uint32_t arrivalTick = 0; // getSystemTicksMs of a held delivery
};

#endif
