#include "rovazuz2a/proxysettings.h"

#include <cstdlib>
#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"

std::unique_ptr<ProxySettings> ProxySettings::create()
{
    return std::make_unique<ProxySettings>();
}

void ProxySettings::load(const _PIniSections::Section& section)
{
    const char* value = section.getValue("httpproxy");
    if (!value)
        return;
    const char* colon = strchr(value, ':');
    if (!colon)
    {
        PLog("httpproxy should have host:port format");
        return;
    }
    proxyHost.assign(PString(value, colon));
    proxyPort = static_cast<uint32_t>(atoi(colon + 1));
    PLog("Using httpproxy %s:%d", proxyHost.c_str(), static_cast<int>(proxyPort));
}

bool ProxySettings::getProxyByUrl(const char*, PString& host, unsigned& port) const
{
    try
    {
        if (!proxyHost.isEmpty() && proxyPort != 0)
        {
            host.assign(proxyHost);
            port = proxyPort;
        }
        else
        {
            host.clear();
            port = 0;
        }
        return !host.isEmpty() && port != 0;
    }
    catch (const PError& e)
    {
        PLog("catch '%s' in ProxySettings::getProxyByUrl()", e.message());
    }
    catch (...)
    {
        PLog("catch ... in ProxySettings::getProxyByUrl()");
    }
    return false;
}
