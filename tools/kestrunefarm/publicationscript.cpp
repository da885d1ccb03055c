#include "tools/kestrunefarm/publicationscript.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint32_t editionBrand = 1;
constexpr uint32_t editionSite = 0x200;
constexpr uint32_t clientPlatform = 2;
constexpr uint32_t clientType = 2;
constexpr uint32_t clientDevice = 1;
constexpr uint32_t minVersionSite = 512;

uint64_t parseNumber(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(text, &end, 0);
    if (errno || end == text || *end)
        throw PError("Publication settings: a value that is not a number");
    return value;
}

// "<word>,<word>"
void parseMask(const char* text, uint64_t (&mask)[2])
{
    const char* comma = strchr(text, ',');
    if (!comma)
        throw PError("Publication settings: a mask needs two words");
    mask[0] = parseNumber(std::string(text, comma).c_str());
    mask[1] = parseNumber(comma + 1);
}

bool named(const PNameValue& item, const char* name)
{
    return PString::compareIgnoreCase(item.name.c_str(), name) == 0;
}

bool prefixed(const PNameValue& item, const char* prefix)
{
    return PString::compareIgnoreCase(std::string(item.name.c_str()).substr(0, strlen(prefix)).c_str(), prefix) == 0;
}

PublicationScript::Rules readRules(const _PIniSections::Section& section)
{
    PublicationScript::Rules list;
    for (const PNameValue& item : section.items)
        list.emplace_back(item.name.c_str(), item.value.c_str());
    return list;
}

void readPublication(PublicationScript& script, const _PIniSections::Section& section)
{
    bool settingsGiven = false;
    for (const PNameValue& item : section.items) {
        const char* value = item.value.c_str();
        if (named(item, "build"))
            script.build = value;
        else if (named(item, "version"))
            script.version = value;
        else if (named(item, "datamining"))
            script.dataMining = static_cast<uint32_t>(parseNumber(value));
        else if (named(item, "minversion"))
            script.minClientVersion = static_cast<uint32_t>(parseNumber(value));
        else if (named(item, "sitemask"))
            parseMask(value, script.siteMask);
        else if (named(item, "platformmask"))
            parseMask(value, script.platformMask);
        else if (named(item, "typemask"))
            parseMask(value, script.typeMask);
        else if (named(item, "devicemask"))
            parseMask(value, script.deviceMask);
        else if (named(item, "exception.country"))
            script.exceptionCountry = value;
        else if (named(item, "exception.on"))
            parseMask(value, script.exceptionOn);
        else if (named(item, "exception.off"))
            parseMask(value, script.exceptionOff);
        else if (prefixed(item, "server.")) {
            const uint64_t index = parseNumber(item.name.c_str() + strlen("server."));
            const char* comma = strchr(value, ',');
            if (index >= PublicationScript::serverInstanceCount || !comma)
                throw PError("Publication settings: a server entry out of range or without instance");
            script.servers[index] = {std::string(value, comma), std::string(comma + 1)};
        }
        else if (prefixed(item, "setting.")) {
            if (!settingsGiven)
                script.settings.clear();
            settingsGiven = true;
            script.settings.emplace_back(item.name.c_str() + strlen("setting."), value);
        }
    }
}

void readNotice(PublicationScript& script, const _PIniSections::Section& section)
{
    for (const PNameValue& item : section.items) {
        if (named(item, "notice")) {
            script.noticePublished = true;
            script.noticeValue = static_cast<uint32_t>(parseNumber(item.value.c_str()));
        }
        else if (named(item, "text"))
            script.noticeText = item.value.c_str();
    }
}

GlobalPublisher::FeatureMask mask(const uint64_t (&words)[2])
{
    GlobalPublisher::FeatureMask out;
    out.featureMask = words[0];
    out.featureMask2 = words[1];
    return out;
}
} // namespace

PublicationScript PublicationScript::load(const char* path)
{
    PublicationScript script;
    if (!path || !*path)
        return script;
    script.sourceFile = path;
    PIniFile ini;
    ini.load(path);
    if (const _PIniSections::Section* section = ini.getSection("globalpublisher"))
        readPublication(script, *section);
    if (const _PIniSections::Section* section = ini.getSection("globalpublisher.siterules"))
        script.siteRules = readRules(*section);
    if (const _PIniSections::Section* section = ini.getSection("globalpublisher.rules"))
        script.rules = readRules(*section);
    if (const _PIniSections::Section* section = ini.getSection("systemhealth"))
        readNotice(script, *section);
    return script;
}

void PublicationScript::composeVersion(CommMsgBody& body) const
{
    GlobalPublisher::ServerBuildInfo info;
    info.build = build.c_str();
    info.version = version.c_str();
    info.composeMsg(body);
}

void PublicationScript::composeServerTime(time_t now, CommMsgBody& body)
{
    struct tm parts;
    gmtime_r(&now, &parts);
    GlobalPublisher::ServerTimeInfo info;
    info.srvTime._year = static_cast<uint16_t>(parts.tm_year + 1900);
    info.srvTime._month = static_cast<uint8_t>(parts.tm_mon + 1);
    info.srvTime._day = static_cast<uint8_t>(parts.tm_mday);
    info.srvTime._hour = static_cast<uint8_t>(parts.tm_hour);
    info.srvTime._minute = static_cast<uint8_t>(parts.tm_min);
    info.srvTime._second = static_cast<uint8_t>(parts.tm_sec);
    info.srvTime._wday = static_cast<uint8_t>(parts.tm_wday);
    info.encodedTime = static_cast<uint64_t>(now);
    info.composeMsg(body);
}

void PublicationScript::composeDataMining(CommMsgBody& body) const
{
    GlobalPublisher::DataMiningInfo info;
    info.dataMining = dataMining;
    info.composeMsg(body);
}

void PublicationScript::composeServer(int index, CommMsgBody& body) const
{
    GlobalPublisher::ServerEntry entry;
    entry.address = servers[index].first.c_str();
    entry.instance = servers[index].second.c_str();
    entry.serverStatus = 0;
    entry.composeMsg(body);
}

void PublicationScript::composeSettings(CommMsgBody& body) const
{
    GlobalPublisher::VessinDataList list;
    for (const auto& [name, value] : settings) {
        GlobalPublisher::NamedBlock entry;
        entry.name = name.c_str();
        memcpy(entry.value.alloc(value.size() + 1), value.c_str(), value.size() + 1);
        list.vVessinData.push_back(std::move(entry));
    }
    list.composeMsg(body);
}

void PublicationScript::composeRules(const Rules& list, CommMsgBody& body)
{
    body.composeUINT32(static_cast<uint32_t>(list.size()));
    for (const auto& [name, text] : list) {
        CommMsgBody entry;
        entry.composeString(name.c_str()).composeString(text.c_str());
        body.composeMsgBody(entry);
    }
}

void PublicationScript::composeFeatureList(CommMsgBody& body) const
{
    GlobalPublisher::ClientDeviceFeatures device;
    device.clientDevice = clientDevice;
    device.featuresMask = mask(deviceMask);
    GlobalPublisher::ClientTypeFeatures type;
    type.clientType = clientType;
    type.featuresMask = mask(typeMask);
    type.clientDeviceSpecificFeatures.push_back(device);
    GlobalPublisher::ClientPlatformFeatures platform;
    platform.clientPlatform = clientPlatform;
    platform.featuresMask = mask(platformMask);
    platform.clientTypeSpecificFeatures.push_back(type);
    GlobalPublisher::SiteFeatures site;
    site.brandId = editionBrand;
    site.siteId = editionSite;
    site.clientFeaturesMask = mask(siteMask);
    site.clientPlatformSpecificFeatures.push_back(platform);
    GlobalPublisher::CountryException exception;
    exception.country = exceptionCountry.c_str();
    exception.featureMaskOn = mask(exceptionOn);
    exception.featureMaskOff = mask(exceptionOff);
    exception.brandIdMask = editionBrand;
    exception.siteVisibilityMask = editionSite;
    GlobalPublisher::FeaturesVisibility list;
    list.siteFeaturesVisibilities.push_back(site);
    list.countryExceptions.push_back(exception);
    list.composeMsg(body);
}

void PublicationScript::composeMinVersions(CommMsgBody& body) const
{
    GlobalPublisher::MinClientVersionList list;
    GlobalPublisher::MinClientVersion entry;
    entry.platformId = clientPlatform;
    entry.siteId = minVersionSite;
    entry.minClientVersion = minClientVersion;
    list.versions.push_back(entry);
    list.composeMsg(body);
}

void PublicationScript::composeNotice(CommMsgBody& body) const
{
    body.composeUINT32(noticeValue).composeString(noticeText.c_str());
}
