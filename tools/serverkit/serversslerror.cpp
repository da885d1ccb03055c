#include "tools/serverkit/serversslerror.h"

#include "plib/perror.h"
#include "plib/pstring.h"
#include "rovazuz2a/commssl.h"

void throwServerSSLError(const char* where, const char* what)
{
    PString text;
    CommSSL::lastErrorText(text);
    PString message(where);
    message.append(": ").append(what);
    if (!text.isEmpty())
        message.append(": ").append(text);
    throw PSSLError(message.c_str());
}
