#include "rovazuz2a/commguardsecret.h"

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/plog.h"

void commGuardWipe(_PBlock& block)
{
    if (block.ptr())
        OPENSSL_cleanse(block.ptr(), block.capacity());
    block.alloc(0);
}

void commGuardParseServerAuthData(CommMsgParser& parser, const char* factoryClass, int32_t current, _PBlock& out)
{
    commGuardWipe(out);
    int32_t version;
    parser.parseINT32(version);
    if (version != current)
        PLog("%s wrong peer version %d, current %d", factoryClass, version, current);
    parser.parsePBlockAny(out);
    if (!out.size()) {
        PString text(factoryClass);
        text.append(": empty secret in the server's data");
        throw PInternalError(text.c_str());
    }
}

_CommClientGuardCredentials::_CommClientGuardCredentials(const _CommClientPasswordCredentials& own,
                                                         CommClientAuthCallback* callback, int keep)
    : creds(&own)
{
    if (!callback)
        return;
    callback->getAuthData(fetched.user, fetched.password, fetched.sid, fetched.extra);
    if (!(keep & keepPassword))
        commGuardWipe(fetched.password);
    if (!(keep & keepSid))
        commGuardWipe(fetched.sid);
    creds = &fetched;
}
