#include "rovazuz2a/commtmclientoptions.h"

#include <cstdio>

#include "plib/plog.h"
#include "rovazuz2a/commtmclient.h"

void commClientManagerSetName(PString& fullName, PString& shortName, const char* className, const char* name)
{
    fullName.assign(className).appendChar(':').append(name);
    shortName.assign(name);
}

const char* commClientManagerName(const PString& fullName, const char* className)
{
    return fullName.isEmpty() ? className : fullName.c_str();
}

void commClientSetHttpsProxy(const char* owner, const char* value, PString& host, int32_t& port)
{
    const char* colon = strchr(value, ':');
    if (!colon) {
        PLog("%s: Invalid COMM_OPTION_HTTPS_PROXY option - no ':' found", owner);
        return;
    }
    host.assign(PString(value, colon));
    port = atoi(colon + 1);
}

bool commClientOpenTrafficLog(std::unique_ptr<CommClientTrafficLog>& log, const char* value)
{
    if (log)
        return false;
    log = std::make_unique<CommClientTrafficLog>(value);
    return true;
}

void commScanServerEncryption(const char* value, uint32_t (&words)[10])
{
    unsigned scanned[10];
    for (int i = 0; i < 10; ++i)
        scanned[i] = words[i];
    sscanf(value, "%x,%x,%x,%x,%x,%x,%x,%x,%x,%x", &scanned[0], &scanned[1], &scanned[2], &scanned[3], &scanned[4],
           &scanned[5], &scanned[6], &scanned[7], &scanned[8], &scanned[9]);
    for (int i = 0; i < 10; ++i)
        words[i] = scanned[i];
}
