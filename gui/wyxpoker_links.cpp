#include "gui/wyxpoker.h"

#include <span>
#include <string_view>

#include "gui/clicktolaunch.h"
#include "gui/lobbymodule.h"
#include "gui/tablelink.h"
#include "plib/plog.h"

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
