// The start sequence of the module: settings files, site and single-instance checks, locale and
// time zone, messaging set-up, timers, user options, instance parameters and the lobby module.
#include "gui/wyxpoker.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "casino/atf/i18npstring.h"
#include "gui/appstartsettings.h"
#include "gui/commsimpleenginemac.h"
#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "gui/maintransport.h"
#include "gui/wyxhelper.h"
#include "gui/wyxpoker_comm.h"
#include "gui/wyxpoker_signal.h"
#include "gui/simplesignal.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptimezone.h"
#include "protocols/inixorsign.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslsysinfo.h"

namespace
{
const char* const sourceFile = "gui/WyxPoker.cpp";
// The CPU tracer's period when user.ini names none, in minutes.
constexpr int32_t defaultCpuTracerMinutes = 5;
constexpr uint32_t secondTimerMs = 1000;
constexpr int32_t timerIdCpuTracer = 1;
constexpr int32_t timerIdSecond = 2;
// The lobby module's signal that asks a new installation's first log-in.
constexpr int32_t lobbySignalNewInstall = 12;

bool fileExists(const PString& path)
{
    return access(path.c_str(), F_OK) == 0;
}

void assertThat(bool condition, int line)
{
    if (!condition)
        throw PAssert("", sourceFile, line);
}

// "<digits><one character><digits>" and nothing else.
bool isSizePair(const char* text)
{
    const char* p = text;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    while (isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p)
        return false;
    ++p;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    while (isdigit(static_cast<unsigned char>(*p)))
        ++p;
    return *p == 0;
}

}

void AppModule::readSignedIni(EncIniFile& table, const PString& path)
{
    XorIniFile file;
    file.load(path.c_str(), nullptr, true);
    table.sections = std::move(file.sections);
}

bool AppModule::isOwnSite()
{
    if (!siteNameRead) {
        const EncIniFile::Section* app = appIni.getSection("App");
        const char* module = app ? app->getValue("Module") : nullptr;
        const char* domain = app ? app->getValue("Domain") : nullptr;
        siteName.assign(module ? module : domain ? domain : "");
        siteNameRead = module || domain;
    }
    return siteNameRead && PString::compareIgnoreCase(siteName.c_str(), AppStartSettings::get("sitename")) == 0;
}

void AppModule::processAppMessage(_CommMsg& msg)
{
    _CommClientProcessor* holder = getConnectionPoolHolder();
    assertThat(holder != nullptr, 2313);
    holder->processMessage(msg);
}

uint32_t AppModule::getClientVersion()
{
    // The settings' number rule: decimal, or hexadecimal after "x" or "0x".
    return static_cast<uint32_t>(getAppIniInt("Debug", "Ver", static_cast<int32_t>(versionNumber)));
}

int AppModule::Start(PString& errorText, const char* startUrl)
{
    try {
        return runStartSteps(errorText, startUrl);
    } catch (PError& err) {
        lobbyModule.reset();
        PLog("catch '%s' in AppModule::Start()", err.message());
        errorText = localised("TXTCLI_Please_contact_Kestrune_supp_ELL", err.message());
    } catch (...) {
        lobbyModule.reset();
        PLog("catch ... in AppModule::Start()");
        errorText = localised("TXTCLI_Please_contact_Kestrune_supp_ELL");
    }
    return 0;
}

int AppModule::runStartSteps(PString& errorText, const char* startUrl)
{
    startLink.assign(startUrl ? startUrl : "");
    srand(static_cast<unsigned>(time(nullptr)));

    PString updateIniPath(resourcesPath);
    updateIniPath.append("update.ini");
    if (fileExists(updateIniPath)) {
        try {
            // The version digits behind ".ver" of httpbase are not used in this edition.
            EncIniFile updateIni;
            readSignedIni(updateIni, updateIniPath);
        } catch (PError& err) {
            PLog("catch '%s' @ update.ini", err.message());
        }
    }

    marker = logSystemInfo(versionNumber, versionText);

    if (!fileExists(appIniPath)) {
        PLog("%s not found", appIniPath.c_str());
        return 0;
    }
    readSignedIni(appIni, appIniPath);
    if (fileExists(helpIniPath)) {
        EncIniFile helpIni;
        readSignedIni(helpIni, helpIniPath);
        mergeHelpIni(appIni, helpIni);
    }

    if (getAppIniInt("Debug", "AvTesting", 0) != 0) {
        PLog("RFT version %s", "3.1.0.0");
        automatedTest = true;
    }
    if (!isOwnSite())
        return -1;
    if (fileExists(featureIniPath))
        readSignedIni(featureIni, featureIniPath);
    if (!checkSingleInstance(getAppIniInt("Debug", "Multi", 0) != 0))
        return -1;

    const bool userIniDamaged = readUserIni();
    prepareOptionDefaults();
    clientFeatureOn = static_cast<uint64_t>(getUserIniInt64("ClientFeature", "ClientFeatureOn", 0));
    clientFeature2On = static_cast<uint64_t>(getUserIniInt64("ClientFeature", "ClientFeature2On", 0));
    migrateUpdateOptions();
    if (!applyStartDefaults())
        return -2;

    const int32_t locale = getVizuOptionInt("Locale", static_cast<int32_t>(defaultLocale));
    if (locale < 0 || static_cast<uint32_t>(locale) >= i18nLocaleTable().count) {
        PLog("locale initialization failed");
        return 0;
    }
    if (!i18nSetLocale(static_cast<uint32_t>(locale), true))
        return 0;
    i18nInstallHandHistoryTexts();
    const int32_t timeZone = getVizuOptionInt("TimeZone", static_cast<int32_t>(machineTimeZone()));
    if (timeZone < 0 || !PTimeZone::isValid(static_cast<uint32_t>(timeZone))) {
        PLog("time settings initialization failed");
        return 0;
    }

    PString sysReqText;
    const EncIniFile::Section* debug = appIni.getSection("Debug");
    const char* sysReq = debug ? debug->getValue("SysReq") : nullptr;
    if (!(sysReq && getAppIniInt("Debug", "SysReq", 1) == 0) && !checkScreenSize(sysReqText)) {
        PLog("system requirements are not met");
        errorText = sysReqText;
        return 0;
    }

    processStartUrl(startLink.c_str());
    _createSimpleThreadManager();
    assertThat(getClientThreadManager() != nullptr, 2303);
    createSignalEngine();
    assertThat(signalEngine != nullptr, 2308);
    mainTransport.reset();
    mainTransport = std::make_unique<MainTransport>(getRoutingTable(), [this](_CommMsg& msg) { processAppMessage(msg); });
    createConnectionPoolHolder(mainTransport->getMainInterface());
    assertThat(getConnectionPoolHolder() != nullptr, 2313);
    setupConnections();
    moduleSignal = std::make_unique<_SimpleSignalStub>(*this);
    startModuleTimers();

    const EncIniFile::Section* themes = findUserIniSection("Themes");
    if (!themes || !themes->getValue("fffe"))
        setUserIniString("Themes", "fffe", getAppIniString("Theme", "Lobby", "").c_str());
    themes = findUserIniSection("Themes");
    if (!themes || !themes->getValue("0"))
        setUserIniString("Themes", "0", getAppIniString("Theme", "Table", "").c_str());
    if (getVizuOptionInt("SingleClick", -1) == -1)
        setVizuOptionInt("SingleClick", 1);
    assertThat(isSizePair(getAppIniString("Config", "BackSize", "").c_str()), 2348);

    secondTimer = std::make_unique<Timer>(moduleSignal.get(), timerIdSecond);
    moduleSignal->setTimer(secondTimer.get(), secondTimerMs);
    fillRedirectorList();
    analyticsCookie = getUserIniString("Vizu", "GACookie", "");
    openPrivateFolder(bgPath);

    authLevel = 0;
    userName = getUserIniString("User", "Name", "");
    userImageId = getUserIniInt("User", "Image", 0);
    const bool newInstall = _composeInstanceParam();
    if (*userName.c_str())
        readSessionBlock();
    // The updater (subsystem 62) keeps no check result yet: no "/Update" view.
    trackStartViews(newInstall, 0);
    if (*userName.c_str())
        encodedPassword = getUserIniString("User", "PWD", "");
    else
        setUserIniString("User", "PWD", nullptr);
    setUserIniString("User", "SID", nullptr);

    createDialogEngine();
    assertThat(dialogEngine != nullptr, 17356);
    loadUserOptions();
    readTableOpenLimits();
    iceTitles = std::make_unique<I18nPString>();
    userProfileValue("Ice", "Title", *iceTitles);
    optionsLoaded = true;
    if (getUserOption("Sound") != 0)
        PLog("sound channels not available");
    loadBlockedImages();

    lobbyModule.reset();
    lobbyModule = std::make_unique<LobbyModule>(&clientFeatureOn, &clientFeature2On);
    assertThat(lobbyModule != nullptr, 3047);
    assertThat(lobbyModule->start(), 3048);

    if (newInstall) {
        lobbyModule->postSignal(lobbySignalNewInstall, nullptr);
        setUserIniString("User", "LogIn", nullptr);
    }
    if (userIniDamaged)
        report("TXTCLI_UserXini_file_appears_to_be_co_ELL", "TXTCLI_File_Corruption", DialogParentReference(), 2, 0);
    if (*sysReqText.c_str()) {
        reportWithAppCaption(CliMsgIdOrString::literal(sysReqText.c_str()), DialogParentReference(), 1, 0);
        OPENSSL_cleanse(const_cast<char*>(sysReqText.c_str()), strlen(sysReqText.c_str()));
        sysReqText.clear();
    }
    // The table audit manager comes with the table connections (subsystem 20).
    logMemoryStatus();
    return 1;
}

void AppModule::readSessionBlock()
{
    try {
        CommMsgBody block;
        if (!readUserProfileBlock("User", "File", block))
            return;
        CommMsgParser parser(block);
        const uint8_t* sealed = nullptr;
        size_t sealedSize = 0;
        parser._parseVarBlock(sealed, sealedSize);
        PString name;
        CommSSLSystemInfo::decryptPassword(name, systemInfoList, sealed, sealedSize);
        uint32_t words32[3] = {};
        int64_t words64[4] = {};
        parser.parseUINT32(words32[0]).parseINT64(words64[0]).parseUINT32(words32[1]).parseINT64(words64[1]);
        parser.parseUINT32(words32[2]).parseINT64(words64[2]).parseINT64(words64[3]);
        if (strcmp(name.c_str(), userName.c_str()) != 0)
            return;
        logInFlags = words32[0];
        userFlags = static_cast<uint64_t>(words64[0]);
        accountWord3 = words32[1];
        accountWord4 = static_cast<uint64_t>(words64[1]);
        accountFlags = words32[2];
        accountFlags64 = static_cast<uint64_t>(words64[2]);
        mailFlags = static_cast<uint64_t>(words64[3]);
    } catch (PError&) {
        PLog("UserFile");
    }
}

void AppModule::startModuleTimers()
{
    const PString interval = getUserIniString("Debug", "CpuTracerInterval", "");
    const int64_t minutes = *interval.c_str() ? getUserIniInt64("Debug", "CpuTracerInterval", 0)
                                              : defaultCpuTracerMinutes;
    cpuTracerTimer.reset();
    cpuTracerPeriod = 0;
    if (minutes >= 1 && minutes <= 1000) {
        cpuTracerPeriod = static_cast<uint32_t>(minutes * 60000);
        cpuTracerTimer = std::make_unique<Timer>(moduleSignal.get(), timerIdCpuTracer);
        moduleSignal->setTimer(cpuTracerTimer.get(), cpuTracerPeriod);
    }
}
