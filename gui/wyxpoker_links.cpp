#include "gui/wyxpoker.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/clicktolaunch.h"
#include "gui/lobbymodule.h"
#include "gui/tableinfo.h"
#include "gui/tablelink.h"
#include "gui/tournframe.h"
#include "plib/plog.h"
#include "platform/core/urlopener.h"

namespace
{
constexpr std::string_view plainTablePrefix = "table.";
constexpr std::string_view vezovPrefix = "vezov.";

std::span<const ClickToLaunchCommand> commandTable()
{
    return std::span<const ClickToLaunchCommand>(deepLinkCommandTable, deepLinkCommandCount);
}

bool startsWith(const PString& text, std::string_view prefix)
{
    return std::string_view(text.c_str(), text.length()).starts_with(prefix);
}
}

const ClickToLaunchCommand* AppModule::findClickToLaunchCommand(const char* name)
{
    return findClickToLaunch(commandTable(), std::string_view(name ? name : ""));
}

int32_t AppModule::processClickToLaunch(const char* text, int32_t source)
{
    return dispatchClickToLaunch(*this, commandTable(), text, source);
}

void AppModule::processStartUrl(const char* url)
{
    if (!url || !*url)
        return;
    bool runNow = lobbyModule && lobbyModule->checkUrl(url);
    if (!runNow) {
        const std::string_view command = ClickToLaunchText::launchCommand(url);
        const ClickToLaunchCommand* entry =
            command.empty() ? nullptr : findClickToLaunch(commandTable(), command);
        runNow = entry && entry->external && entry->early;
    }
    if (!runNow) {
        pendingStartUrls.insert(PString(url));
        return;
    }
    // The rest runs to the link's end, so its text is zero-terminated.
    const std::string_view rest = ClickToLaunchText::stripEditionScheme(url);
    if (!rest.empty()) {
        const int32_t result = processClickToLaunch(rest.data(), 1);
        if (result > 0)
            lobbyVirtualAction();
        if (result != 0)
            return;
    }
    PLog("invalid url '%s'", url);
    if (!lobbyModule)
        return;
    lobbyVirtualAction();
    report("TXTCLI_The_requested_link_could_not_b_ELL", "TXTCLI_Click_To_Launch", DialogParentReference(), 2, 0);
}

void AppModule::composeTableLink(PString& serverObject, const char* name)
{
    if (name) {
        serverObject = encodeTableLinkName(name);
        return;
    }
    if (!startsWith(serverObject, plainTablePrefix))
        return;
    serverObject = encodeTableLinkName(std::string_view(serverObject.c_str() + plainTablePrefix.size()));
}

void AppModule::composeVezovLink(PString& serverObject, const char* text)
{
    if (!text) {
        if (!startsWith(serverObject, vezovPrefix))
            return;
        const PString rest(serverObject.c_str() + vezovPrefix.size());
        serverObject = PString(vezovPrefix.data()).append(rest);
        return;
    }
    serverObject = PString(vezovPrefix.data()).append(text);
}

namespace
{
constexpr std::string_view localScheme = "local";
constexpr std::string_view bareScheme = "://";
constexpr std::string_view editionScheme = "kestrunebe://";
constexpr std::string_view brandWord = "kestrune";
constexpr std::string_view tableListPrefix = "table#";
constexpr std::string_view embeddedPrefix = "embedded-";
constexpr std::string_view externalPrefix = "external-";

// Create reasons and open modes of the tournament windows a link opens.
constexpr uint32_t reasonTournLink = 38;
constexpr uint32_t reasonTournTableLink = 56;
constexpr int32_t openFindPlayer = 0;
constexpr int32_t openTableAt = 7;
constexpr int32_t noTable = -1;

bool hasPrefix(const char* text, std::string_view prefix)
{
    return strncasecmp(text, prefix.data(), prefix.size()) == 0;
}

// The prefix and at least one character after it.
bool hasPrefixWithContent(const char* text, std::string_view prefix)
{
    return hasPrefix(text, prefix) && text[prefix.size()] != 0;
}

bool isOneOf(const char* text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (strcasecmp(text, name) == 0)
            return true;
    return false;
}

const char* skipLocalWord(const char* text)
{
    return hasPrefixWithContent(text, localScheme) ? text + localScheme.size() : text;
}

// The decimal ids of a "table#" list; pieces that are empty, 0 or not wholly a number are skipped.
std::vector<uint64_t> tableIdsOf(std::string_view list)
{
    std::vector<uint64_t> ids;
    size_t start = 0;
    while (start <= list.size()) {
        size_t stop = list.find('|', start);
        if (stop == std::string_view::npos)
            stop = list.size();
        const std::string piece(list.substr(start, stop - start));
        start = stop + 1;
        if (piece.empty())
            continue;
        char* end = nullptr;
        const uint64_t id = strtoull(piece.c_str(), &end, 10);
        if (id != 0 && *end == 0)
            ids.push_back(id);
    }
    return ids;
}

// "O<id>[ ]<tournament server> <tournament object> <table server> <table object>": the fields fill
// from the front while spaces remain; the table object is always the rest.
struct TournTableLink
{
    uint32_t tournId = 0;
    PString fields[4];
    bool empty = true;
};

TournTableLink parseTournTableLink(const char* text)
{
    TournTableLink link;
    char* rest = nullptr;
    link.tournId = static_cast<uint32_t>(strtoul(text, &rest, 10));
    if (!*rest)
        return link;
    link.empty = false;
    if (*rest == ' ')
        ++rest;
    const char* p = rest;
    for (int field = 0; field < 3; ++field) {
        const char* space = strchr(p, ' ');
        if (!space)
            break;
        link.fields[field] = PString(p, space);
        p = space + 1;
    }
    link.fields[3] = p;
    return link;
}
}

const char* AppModule::stripInternalScheme(const char* url, uint32_t mask)
{
    if (!url)
        return nullptr;
    const char* text = url;
    const char* candidate = nullptr;
    if (mask & schemeLocal) {
        text = skipLocalWord(text);
        if (hasPrefix(text, bareScheme))
            candidate = text + bareScheme.size();
    }
    if (!candidate && (mask & schemeEdition) && hasPrefix(text, editionScheme))
        candidate = text + editionScheme.size();
    if (candidate)
        return *candidate ? candidate : nullptr;
    if ((mask & schemeAnyBrand) && hasPrefixWithContent(text, brandWord)) {
        const char* separator = strstr(text + brandWord.size(), bareScheme.data());
        if (separator && separator[bareScheme.size()])
            return separator + bareScheme.size();
    }
    return nullptr;
}

bool AppModule::tryInternalUrl(const char* url, bool front, uint32_t mask, bool restricted)
{
    const char* command = stripInternalScheme(url, mask);
    if (!command)
        return false;
    const int32_t result = processClickToLaunch(command, restricted ? 1 : 0);
    if (result > 0 && front)
        lobbyVirtualAction();
    return result != 0;
}

bool AppModule::openInternalUrl(const char* url, bool front, int32_t kind, bool restricted)
{
    const bool done = tryInternalUrl(url, front, static_cast<uint32_t>(kind + 1), restricted);
    if (!done)
        PLog("invalid url '%s'", url ? url : "");
    return done;
}

bool AppModule::resolveLink(const char* link, const DialogParentReference& parent)
{
    if (!link)
        return false;
    const char* text = skipLocalWord(link);
    const char* command = hasPrefix(text, bareScheme)      ? text + bareScheme.size()
                          : hasPrefix(text, editionScheme) ? text + editionScheme.size()
                                                           : nullptr;
    if (command && *command && processClickToLaunch(command, 0) != 0)
        return true;

    if (hasPrefix(link, tableListPrefix)) {
        std::vector<uint64_t> closed;
        for (uint64_t id : tableIdsOf(link + tableListPrefix.size()))
            if (!activateTableById(id))
                closed.push_back(id);
        openTablesFromLink(closed);
        return true;
    }
    if (strcasecmp(link, "select-promo-image") == 0) {
        selectPromoImageFromLink();
        return true;
    }
    if (strcasecmp(link, "sports-external") == 0) {
        openSportsFromLink();
        return true;
    }
    if (isOneOf(link, {"award_status", "award-status", "awardstatus"})) {
        requestBonusStatusFromLink();
        return true;
    }
    if (isOneOf(link, {"vip_store", "vip-store", "vipstore"})) {
        openVipStoreFromLink();
        return true;
    }
    switch (*link) {
    case 'O': {
        const TournTableLink tourn = parseTournTableLink(link + 1);
        if (!tourn.empty) {
            TournServerAddress address;
            address.server = tourn.fields[0];
            address.serverObject = tourn.fields[1];
            TableAddress table;
            table.server = tourn.fields[2];
            table.serverObject = tourn.fields[3];
            createTourn(ObjectCreateReason{reasonTournTableLink, 0}, address, tourn.tournId, nullptr, openTableAt,
                        noTable, 0, table, 0, 0, false, nullptr, 0, 0);
        }
        return true;
    }
    case 'P':
        findPlayerFromLink(link + 1);
        return true;
    case 'T': {
        char* rest = nullptr;
        const uint32_t tournId = static_cast<uint32_t>(strtoul(link + 1, &rest, 10));
        TournServerAddress address;
        if (*rest == ' ')
            address.server = rest + 1;
        address.serverObject = PString("tournament.").appendUint(tournId);
        createTourn(ObjectCreateReason{reasonTournLink, 0}, address, tournId, nullptr, openFindPlayer, noTable, 0,
                    TableAddress(), 0, 0, false, nullptr, 0, 0);
        return true;
    }
    default:
        break;
    }
    if (hasPrefix(link, embeddedPrefix)) {
        openEmbeddedPage(link + embeddedPrefix.size(), parent);
        return true;
    }
    if (hasPrefix(link, externalPrefix)) {
        openUrl(link + externalPrefix.size());
        return true;
    }
    if (hasPrefix(link, "http://") || hasPrefix(link, "https://")) {
        openUrl(link);
        return true;
    }
    if (hasPrefix(link, "mailto:")) {
        openWithDesktop(link);
        return true;
    }
    return false;
}

void AppModule::openUrl(const char* url)
{
    openWithDesktop(url);
}

void AppModule::openWithDesktop(const char* url)
{
    if (!platform::UrlOpener::instance().open(url))
        PLog("cannot open '%s': %s", url ? url : "", strerror(errno));
}

void AppModule::openTablesFromLink(const std::vector<uint64_t>&)
{
    getLobbyModule();
    logNotAvailableOnce("openTables");
}

void AppModule::selectPromoImageFromLink()
{
    getLobbyModule();
    logNotAvailableOnce("selectPromoImage");
}

void AppModule::openSportsFromLink()
{
    getLobbyModule();
    logNotAvailableOnce("openSportsPage");
}

void AppModule::requestBonusStatusFromLink()
{
    getLobbyModule();
    logNotAvailableOnce("bonusStatus");
}

void AppModule::openVipStoreFromLink()
{
    getLobbyModule();
    logNotAvailableOnce("vipStore");
}

void AppModule::findPlayerFromLink(const char*)
{
    getLobbyModule();
    logNotAvailableOnce("findPlayer");
}

void AppModule::openEmbeddedPage(const char*, const DialogParentReference&)
{
    getLobbyModule();
    logNotAvailableOnce("openEmbeddedPage");
}
