#include "rovazuz2a/commhttpurl.h"

#include <cstring>

#include "rovazuz2a/commhttptext.h"
#include "plib/perror.h"

namespace
{
struct CommHttpScheme
{
    const char* prefix;
    int32_t port;
};

const CommHttpScheme commHttpSchemes[] = {
    {"http://", 80},
    {"https://", 443},
};

int32_t parsePort(const char* begin, const char* end)
{
    PString text(begin, end);
    uint32_t port = 0;
    const char* after = CommHttpText::parseDecimal(text.c_str(), 65535, port);
    if (!after || *after || port == 0)
        throw PInternalError("CommHttpUrl: invalid port");
    return static_cast<int32_t>(port);
}
}

void CommHttpUrl::parse(const char* url)
{
    const char* rest = nullptr;
    for (const CommHttpScheme& scheme : commHttpSchemes) {
        size_t n = std::strlen(scheme.prefix);
        if (std::strncmp(url, scheme.prefix, n) == 0) {
            rest = url + n;
            port = scheme.port;
            break;
        }
    }
    if (!rest)
        throw PInternalError("Unknown protocol");

    const char* slash = std::strchr(rest, '/');
    const char* hostEnd = slash ? slash : rest + std::strlen(rest);
    const char* colon = static_cast<const char*>(std::memchr(rest, ':', hostEnd - rest));
    if (colon) {
        port = parsePort(colon + 1, hostEnd);
        hostEnd = colon;
    }
    host = PString(rest, hostEnd);
    if (slash) {
        const char* hash = std::strchr(slash, '#');
        path = PString(slash, hash ? hash : slash + std::strlen(slash));
    } else
        path = "/";
}

void CommHttpUrl::compose(PString& out) const
{
    out.append("http://").append(host);
    if (port != 80)
        out.appendChar(':').appendInt(port);
    out.append(path);
}
