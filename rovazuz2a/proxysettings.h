#ifndef rovazuz2a_proxysettings_h_included
#define rovazuz2a_proxysettings_h_included

#include <memory>

#include "plib/pinifile.h"
#include "plib/pstring.h"

// The HTTP proxy that an HTTP user of the library goes through. Filled once before use, then
// read by its owner's thread only; not locked.
class ProxySettings
{
public:
    // Empty host and port 0: every lookup answers "connect directly".
    static std::unique_ptr<ProxySettings> create();

    // Reads "httpproxy" ("host:port") from the section; an absent key changes nothing, a value
    // without ':' is logged and ignored.
    void load(const _PIniSections::Section& section);

    // The proxy to use for url: true with host and port when one is configured (both non-empty),
    // otherwise false with an empty host and port 0. Never throws. The url does not matter.
    bool getProxyByUrl(const char* url, PString& host, unsigned& port) const;

private:
    PString proxyHost;
    uint32_t proxyPort = 0;
};

#endif
