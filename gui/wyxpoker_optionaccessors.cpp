// Option sections of user.ini: 64-bit options, option blocks, tab filters and saved window sizes.
#include "gui/wyxpoker.h"

#include <algorithm>

#include "gui/broadcaster.h"
#include "gui/userinicodec.h"
#include "gui/windowplacement.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
const char* const optionSection = "Options";
const char* const vizuOptionSection = "VizuOption";
const char* const filterSection = "Filter";
const char* const tabFilterSection = "VizuTabFilter";
const int32_t savedLobbyMaxWidth = 800;
const int32_t savedLobbyMaxHeight = 570;

// The default, replaced by the number of the lower section, replaced in turn by that of the upper.
int64_t layeredNumber(AppModule& module, const char* lower, const char* upper, const char* name, int64_t def)
{
    int64_t value = def;
    userIniNumber(module.getUserIniString(lower, name, "").c_str(), value);
    userIniNumber(module.getUserIniString(upper, name, "").c_str(), value);
    return value;
}
}

uint64_t AppModule::getVizuOption64(const char* name, uint64_t def)
{
    return static_cast<uint64_t>(
        layeredNumber(*this, optionSection, vizuOptionSection, name, static_cast<int64_t>(def)));
}

uint64_t AppModule::setVizuOption64(const char* name, uint64_t value)
{
    return setUserIniUInt64(vizuOptionSection, name, value);
}

bool AppModule::getVizuOptionBlock(const char* name, CommMsgBody& body)
{
    return readUserProfileBlock(vizuOptionSection, name, body) || readUserProfileBlock(optionSection, name, body);
}

void AppModule::setVizuOptionBlock(const char* name, const PBlock& bytes)
{
    writeUserProfileBlock(vizuOptionSection, name, bytes.ptr(), bytes.size());
}

int32_t AppModule::getTabFilter(const char* name, int32_t def)
{
    return static_cast<int32_t>(layeredNumber(*this, filterSection, tabFilterSection, name, def));
}

uint64_t AppModule::getTabFilter64(const char* name, uint64_t def)
{
    return static_cast<uint64_t>(layeredNumber(*this, filterSection, tabFilterSection, name, static_cast<int64_t>(def)));
}

void AppModule::setTabFilter(const char* name, int32_t value)
{
    setUserIniInt(tabFilterSection, name, value);
}

uint64_t AppModule::setTabFilter64(const char* name, uint64_t value)
{
    return setUserIniUInt64(tabFilterSection, name, value);
}

std::pair<int32_t, int32_t> AppModule::getSavedLobbySize(const char* key)
{
    PlacementRect rect;
    parsePlacement(getUserIniString("Vizu", key, "").c_str(), rect);
    // A damaged record may hold a frame turned inside out: no size then.
    const int64_t width = std::clamp<int64_t>(rect.right - rect.left, 0, savedLobbyMaxWidth);
    const int64_t height = std::clamp<int64_t>(rect.bottom - rect.top, 0, savedLobbyMaxHeight);
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

void AppModule::setDisableTableSideGames(bool disable)
{
    const char* const key = "DisableTableSideGames";
    if ((getUserOption(key) != 0) == disable)
        return;
    setOptionValue(key, disable ? 1 : 0);
    setVizuOptionInt(key, disable ? 1 : 0);
    Broadcaster::instance().notifyTableSideGamesOptionChanged();
}
