#ifndef gui_lobbylistitems_h_included
#define gui_lobbylistitems_h_included

#include <cstdint>
#include <vector>

#include "plib/pstring.h"

// What every lobby list row carries for the application's visibility tests: the publication flag
// word (a row is usable only with bits 0 and 41 set), the country restriction and the pair of
// special flags. The lobby list subscriptions fill the rows from their published records.
struct LobbyListItemRestriction
{
    static constexpr uint64_t publishedMask = 0x20000000001ull;

    uint64_t publicationFlags = 0;
    std::vector<PString> countries; // sorted byte-wise
    bool countryDeny = false;       // set: a deny list; clear: an allow list
    bool specialFlag = false;       // the second is read only when this one is set
    bool specialFlag2 = false;
};

// A cash-table row; its three special markers let it through while the lobby shows only marked tables.
struct TableListItem : LobbyListItemRestriction
{
    bool specialMarkers[3] = {false, false, false};
};

// A fast-fold pool row.
struct VezovListItem : LobbyListItemRestriction
{
};

// A tournament row.
struct TournListItem : LobbyListItemRestriction
{
};

#endif
