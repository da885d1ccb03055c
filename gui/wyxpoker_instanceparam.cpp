// The instance parameters: the body sent with every password log-in that tells the servers which
// installation, machine and client they talk to.
#include "gui/wyxpoker.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gui/platformqueries.h"
#include "platform/sysinfo/netinterfaces.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslsysinfo.h"

namespace
{
constexpr uint32_t siteId = 512;
constexpr uint32_t modeWordBase = 0x2BA0;

const char* systemInfoValue(const std::vector<PNameValue>& list, const char* name)
{
    for (const PNameValue& entry : list)
        if (strcmp(entry.name.c_str(), name) == 0)
            return entry.value.c_str();
    return "";
}

// "aabbccddeeff" as "AA-BB-CC-DD-EE-FF"; "" for anything else.
std::string dashedAddress(const std::string& digits)
{
    if (digits.size() != 12)
        return "";
    std::string out;
    for (size_t i = 0; i < 12; i += 2) {
        if (i > 0)
            out += '-';
        out += static_cast<char>(toupper(static_cast<unsigned char>(digits[i])));
        out += static_cast<char>(toupper(static_cast<unsigned char>(digits[i + 1])));
    }
    return out;
}

// The theme name up to its first ";".
PString themeName(const PString& value)
{
    const char* text = value.c_str();
    const char* semicolon = strchr(text, ';');
    return semicolon ? PString(text, semicolon) : value;
}
}

bool AppModule::_composeInstanceParam()
{
    CommMsgBody& body = instanceParamBody();
    body.clear();
    try {
        if (!systemInfoRead) {
            newInstallation = CommSSLSystemInfo::getSystemInfo(systemInfoList);
            systemInfoRead = true;
        }
        // The entries are the key of the stored password: their names are logged, never their values.
        for (const PNameValue& entry : systemInfoList) {
            if (strcmp(entry.name.c_str(), "INSTALL") == 0)
                PLog("GUID%s", newInstallation ? " /" : "");
            else
                PLog("%s", entry.name.c_str());
        }
        const std::string host = getAppIniString("ConnectR", "host0", "").c_str();
        const std::string address = sysinfo::interfaceMacAddress(sysinfo::routeInterface(host));
        const char* mac = address.empty() ? systemInfoValue(systemInfoList, "MAC") : address.c_str();

        PString display = themeName(getUserIniString("Themes", "0", "default"));
        display.append(",").append(getUserIniString("Themes", "fffe", "default")).append(",").append(versionText);
        display.append(" ## ").appendChar(marker).append(getDisplayList());

        char birth[16] = "";
        if (dateOfBirth != 0)
            snprintf(birth, sizeof birth, "%04u%02u%02u", dateOfBirth & 0xFFFF, (dateOfBirth >> 16) & 0xFF,
                     dateOfBirth >> 24);

        uint32_t modeWord = instanceModeBytes[0] ? 2 : instanceModeBytes[1] ? 4099 : 3;
        if (instanceModeBytes[2])
            modeWord |= 8;
        modeWord |= modeWordBase;

        const PString machineId = getMachineId();
        body.composeString(mac)
            .composeString(systemInfoValue(systemInfoList, "SYSVOL"))
            .composeString(systemInfoValue(systemInfoList, "INSTALL"))
            .composeString(instanceField4.c_str())
            .composeString(display.c_str())
            .composeString(birth)
            .composeUINT32(siteId)
            .composeUINT32(static_cast<uint32_t>(getPlatformKind()))
            .composeUINT32(modeWord)
            .composeUINT32(2)
            .composeUINT32(static_cast<uint32_t>(getClientKind()))
            .composeUINT32(getClientVersion())
            .composeString(dashedAddress(address).c_str())
            .composeUINT32(1)
            .composeUINT32(2)
            .composeUINT32(1)
            .composeUINT32(1)
            .composeString(*machineId.c_str() ? machineId.c_str() : "NA");
    } catch (PError& err) {
        PLog("PError caught in AppModule::_composeInstanceParam(): %s", err.message());
    } catch (...) {
        PLog("... caught in AppModule::_composeInstanceParam()");
    }
    return newInstallation;
}
