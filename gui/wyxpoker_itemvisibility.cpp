#include "gui/wyxpoker.h"

namespace
{
// Second client-feature set: the lobby lists only the marked cash tables.
constexpr uint64_t feature2MarkedTablesOnly = 1ull << 13;

// With filter and the row kind's option on, the country rule decides.
bool passesCountryFilter(AppModule& module, const LobbyListItemRestriction& item, bool filter, const char* option)
{
    return !(filter && module.getUserOption(option)) || module.isCountryAllowed(item.countries, item.countryDeny);
}
} // namespace

bool AppModule::isItemPublished(const LobbyListItemRestriction& item)
{
    return (item.publicationFlags & LobbyListItemRestriction::publishedMask) ==
           LobbyListItemRestriction::publishedMask;
}

bool AppModule::isItemMarkedSpecial(const LobbyListItemRestriction& item)
{
    return item.specialFlag && item.specialFlag2;
}

bool AppModule::isTableItemVisible(const TableListItem& item, bool filter, bool override)
{
    if (!isItemPublished(item))
        return false;
    if (getClientFeatures2() & feature2MarkedTablesOnly) {
        const bool marked = item.specialMarkers[0] || item.specialMarkers[1] || item.specialMarkers[2];
        if (!marked && !override)
            return false;
    }
    return passesCountryFilter(*this, item, filter, "HideCrRingGames");
}

bool AppModule::isPoolItemVisible(const VezovListItem& item, bool filter)
{
    return isItemPublished(item) && passesCountryFilter(*this, item, filter, "HideCrRingGames");
}

bool AppModule::isTournItemVisible(const TournListItem& item, bool filter)
{
    return isItemPublished(item) && passesCountryFilter(*this, item, filter, "HideCrTourn");
}
