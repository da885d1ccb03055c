#include "rovazuz2a/commtmclientoptions.h"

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
