#ifndef rovazuz2a_commhttpurl_h_included
#define rovazuz2a_commhttpurl_h_included

#include <cstdint>

#include "plib/pstring.h"

// An http:// or https:// URL split into what a request needs.
class CommHttpUrl
{
public:
    PString host;
    int32_t port = 0;
    PString path; // from the first "/" after the host, without a "#" fragment; "/" when none

    // PInternalError "Unknown protocol" for any other scheme, "CommHttpUrl: invalid port" for a
    // port that is not a number from 1 to 65535.
    void parse(const char* url);
    // Appends the URL; the scheme written is "http://" for every port.
    void compose(PString& out) const;
};

#endif
