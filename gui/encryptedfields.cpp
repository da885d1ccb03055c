#include "gui/encryptedfields.h"

#include <cstring>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "plib/pstring.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commguardsecret.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// The clear bytes of a protected field never outlive their use.
struct WipedBody
{
    CommMsgBody body;
    WipedBody() = default;
    WipedBody(const WipedBody&) = delete;
    WipedBody& operator=(const WipedBody&) = delete;
    ~WipedBody() { commGuardWipe(body); }
};
struct WipedBlock
{
    PBlock block;
    WipedBlock() = default;
    WipedBlock(const WipedBlock&) = delete;
    WipedBlock& operator=(const WipedBlock&) = delete;
    ~WipedBlock() { commGuardWipe(block); }
};

CommClientGuard& granted(CommClientGuard* guard)
{
    PASSERT(guard);
    return *guard;
}

void composeEncrypted(CommClientGuard* guard, CommMsgBody& body, const CommMsgBody& clear)
{
    WipedBlock encrypted; // a guard without a session key passes the clear bytes
    granted(guard).encryptBlock(clear, encrypted.block);
    body.composePBlock(encrypted.block);
}

void parseEncrypted(CommClientGuard* guard, CommMsgParser& parser, CommMsgBody& clear)
{
    CommClientGuard& decrypting = granted(guard);
    const uint8_t* p;
    size_t n;
    parser._parseVarBlock(p, n);
    decrypting.decryptBlock(p, n, clear);
}
}

void EncryptedFields::composeBlock(CommClientGuard* guard, CommMsgBody& body, const PBlock& plain)
{
    WipedBody clear;
    clear.body._composeFixedBlock(plain.ptr(), plain.size());
    composeEncrypted(guard, body, clear.body);
}

void EncryptedFields::composeString(CommClientGuard* guard, CommMsgBody& body, const char* text)
{
    WipedBody clear;
    clear.body.composeString(text);
    composeEncrypted(guard, body, clear.body);
}

void EncryptedFields::parseBlock(CommClientGuard* guard, CommMsgParser& parser, PBlock& plain)
{
    WipedBody clear;
    parseEncrypted(guard, parser, clear.body);
    commGuardWipe(plain);
    if (const size_t n = clear.body._size(); n != 0)
        memcpy(plain.alloc(n), clear.body._readPtr(), n);
}

void EncryptedFields::parseString(CommClientGuard* guard, CommMsgParser& parser, PString& text)
{
    WipedBody clear;
    parseEncrypted(guard, parser, clear.body);
    CommMsgParser(clear.body).parseStringP(text);
}
