#include "gui/clicktolaunch.h"

#include <cctype>

#include "gui/wyxpoker.h"

namespace
{
constexpr std::string_view brandPrefix = "kestrune";
constexpr std::string_view editionScheme = "kestrunebe://";
constexpr std::string_view schemeEnd = "://";

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}
}

std::string_view ClickToLaunchText::pathOf(std::string_view text)
{
    return text.substr(0, text.find('?'));
}

std::string_view ClickToLaunchText::firstSegment(std::string_view path)
{
    const size_t begin = path.find_first_not_of('/');
    if (begin == std::string_view::npos)
        return {};
    path.remove_prefix(begin);
    return path.substr(0, path.find('/'));
}

std::string_view ClickToLaunchText::launchCommand(std::string_view url)
{
    if (!startsWithIgnoreCase(url, brandPrefix))
        return {};
    const size_t end = url.find(schemeEnd, brandPrefix.size());
    if (end == std::string_view::npos)
        return {};
    return firstSegment(url.substr(end + schemeEnd.size()));
}

std::string_view ClickToLaunchText::stripEditionScheme(std::string_view url)
{
    if (!startsWithIgnoreCase(url, editionScheme))
        return {};
    return url.substr(editionScheme.size());
}

// The handlers come with the subsystems that own each command; until then a command answers 0.
// Fields: name, plain handler, argument handler, whole rest, external, early.
const ClickToLaunchCommand deepLinkCommandTable[deepLinkCommandCount] = {
    {"award-status", &AppModule::onAwardStatus, nullptr, false, true, false},
    {"award_status", &AppModule::onAwardStatus, nullptr, false, true, false},
    {"awardstatus", &AppModule::onAwardStatus, nullptr, false, true, false},
    {"brin-dle", nullptr, nullptr, false, true, false},
    {"brindle", nullptr, nullptr, false, true, false},
    {"casino", nullptr, nullptr, true, true, false},
    {"casino-msg", nullptr, nullptr, true, true, false},
    {"chat-offer", nullptr, nullptr, true, true, false},
    {"close-rmf", &AppModule::onCloseRealMoneyForm, nullptr, false, true, false},
    {"close-web-form", nullptr, &AppModule::onCloseWebForm, false, false, false},
    {"connect", nullptr, nullptr, false, true, true},
    {"deposit-after-rmf", &AppModule::onDepositAfterRealMoneyForm, nullptr, false, true, false},
    {"documents", nullptr, nullptr, false, true, false},
    {"epm", nullptr, &AppModule::onEarnPlayMoneyResult, true, true, false},
    {"exit-client", &AppModule::onExitClient, nullptr, false, false, false},
    {"form", nullptr, &AppModule::onWebForm, false, true, false},
    {"game-tickets", nullptr, nullptr, false, true, false},
    {"gaming", nullptr, nullptr, false, true, false},
    {"home-games", nullptr, nullptr, false, true, false},
    {"homegames", nullptr, nullptr, false, true, false},
    {"ice", nullptr, nullptr, true, true, false},
    {"live-help", nullptr, nullptr, false, true, false},
    {"lobby", nullptr, nullptr, false, true, false},
    {"menu", nullptr, nullptr, false, true, false},
    {"migrate", nullptr, nullptr, false, true, false},
    {"minigames", nullptr, nullptr, false, true, false},
    {"money", nullptr, nullptr, false, true, false},
    {"net-verify", nullptr, nullptr, false, true, false},
    {"netverify", nullptr, nullptr, false, true, false},
    {"news", nullptr, nullptr, false, true, false},
    {"orvelcrm", nullptr, nullptr, false, true, false},
    {"orvelrewards", nullptr, nullptr, false, true, false},
    {"paysys", nullptr, nullptr, false, true, false},
    {"play-now", nullptr, nullptr, false, true, false},
    {"play-pellmark", nullptr, nullptr, false, true, false},
    {"player", nullptr, nullptr, false, true, false},
    {"playnow", nullptr, nullptr, false, true, false},
    {"playpellmark", nullptr, nullptr, false, true, false},
    {"quop", nullptr, nullptr, false, true, false},
    {"reconnect", nullptr, nullptr, false, false, false},
    {"reconnect-close", &AppModule::onReconnectClose, nullptr, false, false, false},
    {"resolve", nullptr, nullptr, true, true, false},
    {"security-questions", nullptr, nullptr, false, true, false},
    {"settings", nullptr, nullptr, false, true, false},
    {"signup-3v", nullptr, nullptr, false, true, false},
    {"social-casino", nullptr, nullptr, true, true, false},
    {"social-casino-client", nullptr, nullptr, true, true, false},
    {"social-casino-msg", nullptr, nullptr, true, true, false},
    {"sports", nullptr, nullptr, true, true, false},
    {"sports-overlay", nullptr, nullptr, false, true, false},
    {"support", nullptr, nullptr, false, true, false},
    {"table", nullptr, nullptr, false, true, false},
    {"tolvane", nullptr, nullptr, false, true, false},
    {"tourn", nullptr, nullptr, false, true, false},
    {"tourn-ref", nullptr, nullptr, false, true, false},
    {"tourn-reg", nullptr, nullptr, false, true, false},
    {"tournament", nullptr, nullptr, false, true, false},
    {"tournref", nullptr, nullptr, false, true, false},
    {"update", nullptr, nullptr, false, true, true},
    {"update-to-license", nullptr, nullptr, false, false, false},
    {"validate", nullptr, nullptr, false, true, false},
    {"vegas", nullptr, nullptr, true, true, false},
    {"vegas-msg", nullptr, nullptr, true, true, false},
    {"vip-store", &AppModule::onVipStore, nullptr, false, true, false},
    {"vip_store", &AppModule::onVipStore, nullptr, false, true, false},
    {"vipstore", &AppModule::onVipStore, nullptr, false, true, false},
    {"webtoken-resolve", nullptr, nullptr, true, true, false},
};
