#include "gui/globalpublishercli.h"

#include <algorithm>
#include <cstring>

#include "gui/appfeaturevisibility.h"
#include "gui/broadcaster.h"
#include "gui/climsgidorstring.h"
#include "gui/i18n/i18n_str.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"
#include "protocols/inixor.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commurl.h"

namespace
{
// Set once the first connection error of this process was reported to the analytics.
bool connectionErrorReported = false;

constexpr uint16_t closeNoConnection = 12;
constexpr uint16_t closeCode16 = 16;
constexpr uint16_t closeCommunication = 20;
// The two groups of server instances whose last member tells the observers.
constexpr int flagGroupLast = 13;
constexpr int changedGroupFirst = 14;
constexpr int changedGroupLast = 17;
constexpr int pupilInstance = 18;

template <class T>
void parseLeaf(const CommMsgBody& body, T& out)
{
    CommMsgParser parser(body);
    out.parseMsg(parser);
}

void appendPath(PString& out, const CommSubscription::Path& path)
{
    out.appendChar('[');
    for (int i = 0; i < path.depth; ++i) {
        if (i)
            out.append(", ");
        out.appendInt(path.path[i]);
    }
    out.appendChar(']');
}

void logUnexpectedPath(const char* where, const CommSubscription::Path& path)
{
    PString text;
    appendPath(text, path);
    PLog("%s::leafUpdated ... Unexpected path %s", where, text.c_str());
}

// A mask raised by the bits switched on, then lowered by those switched off.
void applyException(GlobalPublisher::FeatureMask& masks, const GlobalPublisher::CountryException& exception)
{
    masks.featureMask = (masks.featureMask | exception.featureMaskOn.featureMask) & ~exception.featureMaskOff.featureMask;
    masks.featureMask2 =
        (masks.featureMask2 | exception.featureMaskOn.featureMask2) & ~exception.featureMaskOff.featureMask2;
}

template <class Entry, class Key>
const Entry* findEntry(const std::vector<Entry>& entries, Key Entry::*key, uint32_t value)
{
    for (const Entry& entry : entries)
        if (entry.*key == value)
            return &entry;
    return nullptr;
}

bool sameIgnoringAsciiCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}
} // namespace

const CommMsgBody& GlobalPublisherData::leaf(int first, int second) const
{
    const int path[2] = {first, second};
    return getLeaf(path, 2);
}

void GlobalPublisherData::readVersion()
{
    GlobalPublisher::ServerBuildInfo info;
    parseLeaf(leaf(0, 0), info);
    build = info.build;
    version = info.version;
}

void GlobalPublisherData::readServerTime()
{
    GlobalPublisher::ServerTimeInfo info;
    parseLeaf(leaf(1, 0), info);
    serverTime = info.srvTime;
    encodedTime = static_cast<uint32_t>(info.encodedTime);
}

void GlobalPublisherData::readDataMining()
{
    GlobalPublisher::DataMiningInfo info;
    parseLeaf(leaf(2, 0), info);
    dataMiningHigh = std::max<uint32_t>(info.dataMining >> 16, 2);
    dataMiningLow = std::max<uint32_t>(info.dataMining & 0xFFFF, 2);
}

void GlobalPublisherData::refreshServerInstances()
{
    for (int i = 0; i < serverInstanceCount; ++i) {
        GlobalPublisher::ServerEntry entry;
        parseLeaf(leaf(3, i), entry);
        ServerInstance& kept = serverInstances[i];
        if (strcmp(kept.address.c_str(), entry.address.c_str()) == 0 &&
            strcmp(kept.instance.c_str(), entry.instance.c_str()) == 0)
            continue;
        if (i == pupilInstance) {
            AppModule& module = AppModule::instance();
            const bool before = module.isPupilModeOn();
            kept.address = entry.address;
            kept.instance = entry.instance;
            const bool after = module.isPupilModeOn();
            if (before != after)
                Broadcaster::instance().notifyGlobalPublicationValue(after);
            continue;
        }
        kept.address = entry.address;
        kept.instance = entry.instance;
        if (i == flagGroupLast)
            Broadcaster::instance().notifyGlobalPublicationFlag(!kept.address.isEmpty() && !kept.instance.isEmpty());
        else if (i == changedGroupLast)
            Broadcaster::instance().notifyGlobalPublicationChanged();
    }
}

void GlobalPublisherData::readNamedSettings()
{
    GlobalPublisher::VessinDataList list;
    parseLeaf(leaf(4, 0), list);
    std::vector<NamedSetting> settings;
    settings.reserve(list.vVessinData.size());
    for (const GlobalPublisher::NamedBlock& entry : list.vVessinData) {
        NamedSetting setting;
        setting.name = entry.name;
        if (entry.value.size()) {
            const auto* bytes = reinterpret_cast<const char*>(entry.value.ptr());
            setting.value.appendN(bytes, static_cast<ptrdiff_t>(strnlen(bytes, entry.value.size())));
        }
        settings.push_back(std::move(setting));
    }
    namedSettings = std::move(settings);
}

void GlobalPublisherData::loadRules(int second)
{
    if (second == 0)
        app::loadSiteRules(leaf(5, 0));
    else
        app::store(leaf(5, 1));
}

void GlobalPublisherData::nodeChanged(const Path&)
{
    try {
        readVersion();
        readServerTime();
        readDataMining();
        refreshServerInstances();
        readNamedSettings();
        loadRules(0);
        loadRules(1);
        updateFeatureList(leaf(5, 2));
    } catch (const PError& err) {
        PLog("catch '%s' in GlobalPublisherData::nodeChanged", err.message());
    }
}

void GlobalPublisherData::leafUpdated(const Path& path, const CommMsgBody& body)
{
    const int first = path.depth == 2 ? path.path[0] : -1;
    const int second = path.depth == 2 ? path.path[1] : -1;
    switch (first) {
    case 1:
        if (second == 0) {
            readServerTime();
            Broadcaster::instance().notifyGlobalPublicationUpdated();
        }
        return;
    case 2:
        if (second == 0) {
            readDataMining();
            Broadcaster::instance().notifyGlobalPublicationLeafUpdated();
        }
        return;
    case 3:
        refreshServerInstances();
        return;
    case 4:
        if (second == 0)
            readNamedSettings();
        return;
    case 5:
        if (second < 2)
            loadRules(second);
        else if (second == 2)
            updateFeatureList(body);
        return;
    default:
        logUnexpectedPath("GlobalPublisherData", path);
    }
}

void GlobalPublisherData::synchronized()
{
    try {
        Broadcaster& observers = Broadcaster::instance();
        if (strcmp(clientProtocolVersion, version.c_str()) >= 0) {
            PLog("GlobalPublisherData::synchronized %s - %s", version.c_str(), clientProtocolVersion);
            synchronizedFlag = true;
            observers.notifyGlobalPublicationStateChanged(true, !everSynchronized, false);
            everSynchronized = true;
            observers.notifyGlobalPublicationUpdated();
            observers.notifyGlobalPublicationLeafUpdated();
            return;
        }
        observers.notifyGlobalPublicationStateChanged(false, false, true);
        PLog("LOBBY_VERSION_COMPATIBLE %s - %s", version.c_str(), clientProtocolVersion);
        PString formatted;
        i18nFormat(formatted, i18nCurrentLocale, CliMsgId("TXTCLI_Server_ProtocolX_N0_Client_Pro_ELL"), version.c_str(),
                   clientProtocolVersion);
        PString escaped;
        CommCgi::htmlEscape(escaped, formatted.c_str());
        AppModule& module = AppModule::instance();
        module.showBlockingMsgBox(CliMsgIdOrString::literal(escaped.c_str()),
                                  CliMsgIdOrString::literal(module.getCaption().c_str()), 16);
    } catch (const PError& err) {
        PLog("catch '%s' in GlobalPublisherData::synchronized", err.message());
    }
}

void GlobalPublisherData::desynchronized()
{
    synchronizedFlag = false;
    try {
        if (isSubscribed())
            Broadcaster::instance().notifyGlobalPublicationStateChanged(false, false, false);
    } catch (const PError& err) {
        PLog("catch '%s' in GlobalPublisherData::desynchronized", err.message());
    }
}

bool GlobalPublisherData::closed(uint16_t errCode, const char*)
{
    AppModule& module = AppModule::instance();
    if (!connectionErrorReported && !everSynchronized &&
        (errCode == closeNoConnection || errCode == closeCode16 || errCode == closeCommunication)) {
        connectionErrorReported = true;
        PString page, code;
        CommCgi::urlEncode(page, "/ClientConnectionError");
        PString decimal;
        decimal.appendInt(errCode);
        CommCgi::urlEncode(code, decimal.c_str());
        module.trackView(page.c_str(), code.c_str(), false);
    }
    if (errCode != closeNoConnection && errCode != closeCommunication)
        return false;
    Broadcaster::instance().notifyGlobalPublicationStateChanged(false, false, true);
    if (errCode == closeCommunication)
        module.showBlockingMsgBox("TXTCLI_A_communication_problem_has_be_ELL", "TXTCLI_Connectivity_Error", 16);
    else
        showConnectionFailure();
    return true;
}

void GlobalPublisherData::showConnectionFailure()
{
    AppModule& module = AppModule::instance();
    auto showPlain = [&module] {
        module.showBlockingMsgBox("TXTCLI_Unable_to_establish_a_connecti_ELL", "TXTCLI_Connectivity_Error", 16);
    };
    if (module.getConnectionHelpSection().isEmpty())
        return showPlain();
    XorIniFile file;
    PString path = module.getResourcesPath();
    path.append("fw.ini");
    try {
        file.load(path.c_str(), nullptr, true);
    } catch (const PError& err) {
        // An operator file that fails its signature check is not shown: the plain message instead.
        PLog("catch '%s' in GlobalPublisherData::closed", err.message());
        return showPlain();
    }
    const XorIniFile::Section* section = file.getSection(module.getConnectionHelpSection().c_str());
    if (!section)
        section = file.getSection("default");
    PASSERT(section);
    PString text;
    for (const PNameValue& entry : section->items)
        i18nFormat(text, i18nCurrentLocale, CliMsgId(entry.value.c_str()));
    text.append("\n\n");
    module.showBlockingMsgBox(CliMsgIdOrString::literal(text.c_str()), "TXTCLI_Connectivity_Error", 16);
}

bool GlobalPublisherData::countryListContains(const char* list, const char* country)
{
    const size_t countryLength = strlen(country);
    if (countryLength == 0)
        return false;
    for (const char* p = list;;) {
        const char* comma = strchr(p, ',');
        const size_t length = comma ? static_cast<size_t>(comma - p) : strlen(p);
        if (length == countryLength && sameIgnoringAsciiCase(p, country, length))
            return true;
        if (!comma)
            return false;
        p = comma + 1;
    }
}

void GlobalPublisherData::updateFeatureList(const CommMsgBody& body)
{
    try {
        GlobalPublisher::FeaturesVisibility list;
        parseLeaf(body, list);
        GlobalPublisher::FeatureMask masks;
        const GlobalPublisher::SiteFeatures* site = nullptr;
        for (const GlobalPublisher::SiteFeatures& entry : list.siteFeaturesVisibilities)
            if (entry.brandId == editionBrandId && entry.siteId == editionSiteId) {
                site = &entry;
                break;
            }
        if (site) {
            masks = site->clientFeaturesMask;
            using namespace GlobalPublisher;
            if (const auto* platform = findEntry(site->clientPlatformSpecificFeatures,
                                                 &ClientPlatformFeatures::clientPlatform, clientPlatform)) {
                masks = platform->featuresMask;
                if (const auto* type =
                        findEntry(platform->clientTypeSpecificFeatures, &ClientTypeFeatures::clientType, clientType)) {
                    masks = type->featuresMask;
                    if (const auto* device = findEntry(type->clientDeviceSpecificFeatures,
                                                       &ClientDeviceFeatures::clientDevice, clientDevice))
                        masks = device->featuresMask;
                }
            }
        }
        for (const GlobalPublisher::CountryException& exception : list.countryExceptions)
            if ((exception.brandIdMask & editionBrandId) && (exception.siteVisibilityMask & editionSiteId) &&
                countryListContains(exception.country.c_str(), currentUserAccount.country.c_str()))
                applyException(masks, exception);
        PLog("GlobalPublisherData::updateFeatureList %016llX %016llX",
             static_cast<unsigned long long>(masks.featureMask), static_cast<unsigned long long>(masks.featureMask2));
        Broadcaster::instance().notifyFeatureListUpdated(masks.featureMask, masks.featureMask2);
    } catch (const PError& err) {
        PLog("catch '%s' in updateFeatureList", err.message());
    }
}

void GlobalPublisherData::refreshFeatureList()
{
    try {
        updateFeatureList(leaf(5, 2));
    } catch (const PError& err) {
        PLog("catch '%s' in updateFeatureList", err.message());
    }
}

void GlobalPublisherMinVersion::checkVersions(const CommMsgBody& body)
{
    GlobalPublisher::MinClientVersionList list;
    parseLeaf(body, list);
    for (const GlobalPublisher::MinClientVersion& entry : list.versions)
        if (entry.platformId == clientPlatform && entry.siteId == siteId) {
            const bool older = AppModule::instance().showOlderVersionNotice(entry.minClientVersion);
            PLog("GlobalPublisherMinVersion %u %s", entry.minClientVersion, older ? "older" : "passed");
        }
}

void GlobalPublisherMinVersion::synchronized()
{
    const int path[2] = {0, 0};
    checkVersions(getLeaf(path, 2));
}

void GlobalPublisherMinVersion::leafUpdated(const Path& path, const CommMsgBody& body)
{
    if (path.depth == 2 && path.path[0] == 0)
        checkVersions(body);
    else
        logUnexpectedPath("GlobalPublisherMinVersion", path);
}
