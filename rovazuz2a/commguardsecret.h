#ifndef rovazuz2a_commguardsecret_h_included
#define rovazuz2a_commguardsecret_h_included

#include "plib/pblock.h"
#include "rovazuz2a/commguardpwd.h"

// Key material, tokens and tickets: overwritten with zeros (the whole buffer), then released.
void commGuardWipe(_PBlock& block);

// The head of the data a server hands a factory: INT32 peer version (another than current is only
// logged as "<factoryClass> wrong peer version %d, current %d"), then a BLOCK into out; an empty one
// raises PInternalError "<factoryClass>: empty secret in the server's data". out is wiped first.
void commGuardParseServerAuthData(CommMsgParser& parser, const char* factoryClass, int32_t current, _PBlock& out);

// The credentials one guard step composes from: the guard's own copies, or, with a callback, a
// fresh fetch that is wiped when this object goes. Texts the step does not use are wiped at once.
class _CommClientGuardCredentials
{
public:
    enum Keep
    {
        keepPassword = 1,
        keepSid = 2
    };
    // own is used when callback is null; keep: the Keep bits of the texts the step uses.
    _CommClientGuardCredentials(const _CommClientPasswordCredentials& own, CommClientAuthCallback* callback,
                                int keep);
    _CommClientGuardCredentials(const _CommClientGuardCredentials&) = delete;
    _CommClientGuardCredentials& operator=(const _CommClientGuardCredentials&) = delete;

    const _CommClientPasswordCredentials& operator*() const { return *creds; }
    const _CommClientPasswordCredentials* operator->() const { return creds; }

private:
    _CommClientPasswordCredentials fetched;
    const _CommClientPasswordCredentials* creds;
};

#endif
