#include "rovazuz2a/commguardnull.h"

#include <cstring>

#include "plib/perror.h"

CommClientNullGuard::CommClientNullGuard(const CommMsgBody& extra) : CommClientGuard(guardName)
{
    extraBody.copyFrom(extra);
}

void CommClientNullGuard::composeFirstRequest(CommMsgBody& msg)
{
    if (extraBody._size())
        msg.composeMsgBody(extraBody);
}

bool CommClientNullGuard::processGranted(CommMsgParser&)
{
    return true;
}

void CommClientNullGuard::composeGuardNames(CommMsgBody& msg) const
{
    msg.composeString(guardName);
}

CommClientNullGuardFactory& CommClientNullGuardFactory::instance()
{
    static CommClientNullGuardFactory factory;
    return factory;
}

std::unique_ptr<CommClientGuardAuth> CommClientNullGuardFactory::createAuth()
{
    return std::make_unique<_CommClientNullGuardAuth>(extraBody);
}

void CommClientNullGuardFactory::composeGuardNames(CommMsgBody& msg) const
{
    msg.composeString(CommClientNullGuard::guardName);
}

std::unique_ptr<CommClientGuard> CommClientNullGuardFactory::createGuard(const char* name, CommClientGuardAuth* auth)
{
    if (!name || strcmp(name, CommClientNullGuard::guardName) != 0)
        return nullptr;
    auto* nullAuth = dynamic_cast<_CommClientNullGuardAuth*>(auth);
    PASSERT(nullAuth);
    return std::make_unique<CommClientNullGuard>(nullAuth->extraBody);
}

void CommServerNullGuard::processFirstRequest(CommMsgParser& parser)
{
    CommMsgBody clientBody;
    if (!parser.parseEnded())
        parser.parseMsgBody(clientBody);
    CommMsgBody replyBody;
    PASSERT(getConnection());
    getConnection()->authorizeUser(currentName(), "", clientBody, replyBody);
}

void CommServerNullGuard::processAddRequest(CommMsgParser&)
{
    throw PInternalError("CommServerNullGuard: intermediate request to a guard of one round trip");
}

bool CommServerNullGuard::processAuthResult(uint16_t errCode, const char* errText, const CommMsgBody* body)
{
    sendAuthResult(errCode, errText, body);
    return errCode == 0;
}

void CommServerNullGuard::sendAuthResult(uint16_t errCode, const char* errText, const CommMsgBody* body)
{
    if (errCode)
        _postGuardError(errCode, errText, body);
    else
        _postGuardRequestGranted(CommMsgBody(), body);
}

CommServerNullGuardFactory& CommServerNullGuardFactory::instance()
{
    static CommServerNullGuardFactory factory;
    return factory;
}

std::unique_ptr<CommServerGuard> CommServerNullGuardFactory::createGuard(const std::vector<const char*>& names,
                                                                         CommServerConnectionFactory*)
{
    for (const char* name : names)
        if (strcmp(name, CommClientNullGuard::guardName) == 0)
            return std::make_unique<CommServerNullGuard>();
    return nullptr;
}
