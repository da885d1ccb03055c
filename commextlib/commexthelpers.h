#ifndef commextlib_commexthelpers_h_included
#define commextlib_commexthelpers_h_included

#include <cstdint>

#include "commextlib/gamefiltermask.h"
#include "plib/pstring.h"

// Small routines that the lobby filters, the auxiliary process host and the quick lobbies call.

// Joins a filter item's mask into the result unless it selects nothing or everything (the
// separator items carry the full mask).
inline void joinItemGameFilterMask(GameFilterMask& result, const GameFilterMask& itemMask)
{
    if (itemMask.notEmpty() && (~itemMask).notEmpty())
        result |= itemMask;
}

// The masks of the lobby filter items (any record with a GameFilterMask member named mask), in
// list order, joined with extra; a full extra mask makes the result full.
template <class FilterItem>
GameFilterMask buildGameFilterMask(const FilterItem* items, uint64_t count, const GameFilterMask& extra)
{
    GameFilterMask result = GAME_FILTER_NONE;
    for (uint64_t i = 0; i < count; ++i)
        joinItemGameFilterMask(result, items[i].mask);
    if (extra.notEmpty())
        result |= extra;
    return result;
}

// The resource folder of the application bundle, "/" and the name, neither checked nor
// normalised ("../" stays). Without a resource folder: "/" and the name.
PString bundleResourceFilePath(const PString& name);

// The prefix of the element ids of a quick sit-and-go lobby section by its kind (1 to 3); null
// for any other kind. The text is constant.
const char* expressLobbyElementPrefix(int32_t kind);

#endif
