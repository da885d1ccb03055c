#include "gui/wyxpoker.h"

#include <utility>

#include "gui/i18n/i18n_hooks.h"
#include "gui/uriparserimpl.h"
#include "plib/plog.h"

namespace
{
const char* currentMessageFilePath()
{
    static PString path;
    path = AppModule::instance().messageFilePath();
    return path.c_str();
}

void localeChanged(uint32_t locale)
{
    AppModule::instance().setVizuOptionInt("Locale", static_cast<int32_t>(locale));
    // The embedded browsers hear of the new language once they exist.
    static bool browsersNoted = false;
    if (!std::exchange(browsersNoted, true))
        PLog("%s not available", "the embedded browsers' locale notice");
}

const I18nHooks moduleHooks{currentMessageFilePath, localeChanged, appendResolveLinkText};
}

PString AppModule::messageFilePath() const
{
    PString path(resourcesPath);
    path.append("i18n.msg_cli.txt");
    return path;
}

void AppModule::installI18nHooks(bool install)
{
    i18nSetHooks(install ? &moduleHooks : nullptr);
}
