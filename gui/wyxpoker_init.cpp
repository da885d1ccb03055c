#include "gui/wyxpoker.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "casino/atf/i18npstring.h"
#include "gui/commsimpleenginemac.h"
#include "gui/dialog.h"
#include "gui/lobbymodule.h"
#include "gui/maintransport.h"
#include "gui/wyxpoker_comm.h"
#include "gui/wyxpoker_signal.h"
#include "html/htmlheadlessdialogengine.h"
#include "platform/core/singleinstance.h"
#include "plib/plog.h"

namespace
{
const char* const sourceName = "gui/WyxPoker";
// The application's product name and reverse-domain identifier, as its folders and files carry them.
const char* const productName = "KestruneBE";
const char* const bundleIdentifier = "com.kestrune.KestruneBE";
const uint32_t logFlags = PLogFile::flagGenerations;

AppModule* processModule = nullptr;

// An XDG base folder: the variable when set to an absolute path, else the default below the home.
PString xdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return PString(value);
    const char* home = getenv("HOME");
    PString out(home ? home : "");
    out.append("/").append(homeRelative);
    return out;
}

PString withSlash(PString path)
{
    const char* text = path.c_str();
    const size_t n = strlen(text);
    if (n == 0 || text[n - 1] != '/')
        path.append("/");
    return path;
}

// The folder beside the executable's folder where the installation keeps its resources.
PString defaultResourcesPath()
{
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::string folder = exe.substr(0, exe.rfind('/'));     // the executable's folder
    std::string parent = folder.substr(0, folder.rfind('/')); // beside it
    return PString((parent + "/share/kestrune/").c_str());
}

// An orphan dialog (its owner gone) reaches the module's own signal as plain signal 0.
void postOrphanDialog(HtmlDialog* dialog)
{
    AppModule::instance().postOrphanDialog(dynamic_cast<Dialog*>(dialog));
}
}

AppModule::AppModule()
{
    processModule = this;
    NullSignal::setOrphanDialogHandler(::postOrphanDialog);
}

AppModule::~AppModule()
{
    installI18nHooks(false);
    closeTableWindowsNow();
    lobbyModule.reset();
    for (auto& entry : heldBackDialogs)
        delete entry.first;
    heldBackDialogs.clear();
    while (!liveDialogs.empty()) {
        Dialog* dialog = liveDialogs.rbegin()->first;
        destroyDialog(dialog);
        delete dialog;
    }
    dialogEngine.reset();
    cpuTracerTimer.reset();
    secondTimer.reset();
    countdownTimer.reset();
    logPollTimer.reset();
    singleInstance.reset();
    moduleSignal.reset();
    signalEngine.reset();
    // The main transport's thread manager goes after the routing table has shut down (it shares
    // the table's lock) and before the table itself.
    deleteAnalyticsConnection();
    destroyConnectionPoolHolder();
    if (mainTransport) {
        mainTransport->stop();
        getRoutingTable().shutdown();
        if (!getRoutingTable().waitUntilTerminated(5))
            PLog("AppModule: the messaging threads did not end in time");
        mainTransport.reset();
    }
    if (processModule == this)
        processModule = nullptr;
}

AppModule& AppModule::instance()
{
    if (!processModule)
        throw PAssert("", sourceName, 1199);
    return *processModule;
}

AppModule* AppModule::instanceOrNull()
{
    return processModule;
}

void AppModule::openPrivateFolder(const PString& path)
{
    std::string partial;
    const std::string full(path.c_str());
    for (size_t pos = 1; pos != std::string::npos; pos = full.find('/', pos + 1)) {
        partial = full.substr(0, pos);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw PSystemError(("Unable to create folder '" + partial + "'").c_str(), errno);
    }
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw PSystemError(("Unable to create folder '" + full + "'").c_str(), ENOTDIR);
}

void AppModule::initPaths()
{
    const char* resources = getenv("KESTRUNE_RESOURCES");
    resourcesPath = resources && *resources ? withSlash(PString(resources)) : defaultResourcesPath();
    (gxPath = resourcesPath).append("Gx/");
    (themesPath = resourcesPath).append("Themes/");
    (casualPath = resourcesPath).append("casual/");
    (sndPath = resourcesPath).append("Snd/");
    (appIniPath = resourcesPath).append("Kestrune.ini");
    (helpIniPath = resourcesPath).append("KestruneHelp.ini");
    (featureIniPath = resourcesPath).append("feature.ini");
    (msgFilePath = resourcesPath).append("i18n.msg_cli.txt");

    userDataPath = xdgFolder("XDG_DATA_HOME", ".local/share");
    userDataPath.append("/").append(productName).append("/");
    (xthemesPath = userDataPath).append("XThemes/");
    (bgPath = userDataPath).append("bg/");
    notesPath = userDataPath;
    logPath = xdgFolder("XDG_STATE_HOME", ".local/state");
    logPath.append("/").append(productName).append("/");
    imageCachePath = xdgFolder("XDG_CACHE_HOME", ".cache");
    imageCachePath.append("/").append(productName).append("/Images/");
    PString configFolder = xdgFolder("XDG_CONFIG_HOME", ".config");
    configFolder.append("/kestrune/");
    (userIniPath = configFolder).append(bundleIdentifier).append(".user.ini");

    for (const PString* folder : {&userDataPath, &xthemesPath, &bgPath, &imageCachePath, &logPath, &configFolder})
        openPrivateFolder(*folder);
}

int AppModule::Init()
{
    try {
        initPaths();
        installI18nHooks(true);
        PString logFile(logPath);
        logFile.append("Kestrune.log");
        PLogInit(new PLogFile(logFile.c_str(), logFlags));
        return 1;
    } catch (PError& err) {
        PLog("PError caught in AppModule::Init(): %s", err.message());
    } catch (...) {
        PLog("... caught in AppModule::Init()");
    }
    return 0;
}

LobbyModule& AppModule::getLobbyModule()
{
    AppModule& module = instance();
    if (!module.lobbyModule)
        throw PAssert("", "gui/WyxPoker.cpp", 899);
    return *module.lobbyModule;
}

void AppModule::requestQuit()
{
    if (!lobbyModule)
        throw PAssert("", "gui/WyxPoker.cpp", 688);
    lobbyModule->requestQuit();
}

void AppModule::createSignalEngine()
{
    moduleSignal.reset();
    signalEngine.reset();
    signalEngine = std::make_unique<_CommSimpleEngineMac>();
    moduleSignal = std::make_unique<_SimpleSignalStub>(*this);
}

void AppModule::postToModuleSignal(HtmlSignalMessage* message)
{
    std::unique_ptr<HtmlSignalMessage> owned(message);
    if (!moduleSignal)
        throw PAssert("", sourceName, 3890);
    HtmlSignalMessage* posted = owned.release();
    moduleSignal->postMessage(&posted);
    delete posted;
}

void AppModule::postOrphanDialog(Dialog* dialog)
{
    if (!moduleSignal)
        throw PAssert("", sourceName, 3890);
    HtmlSignalReference signal = nullptr;
    htmlAttachReference(signal, moduleSignal.get());
    signal->postSignal(0, dialog);
    htmlDetachReference(signal);
}

void AppModule::createDialogEngine()
{
    dialogEngine.reset();
    dialogEngine = std::make_unique<HtmlHeadlessDialogEngine>();
}

bool AppModule::startLobbyModule()
{
    lobbyModule.reset();
    lobbyModule = std::make_unique<LobbyModule>(&clientFeatureOn, &clientFeature2On);
    return lobbyModule->start();
}
