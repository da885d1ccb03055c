#include "tools/echoservice/echoclientconnection.h"

void EchoClientConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    const char* text;
    CommMsgParser(body).parseString(text);
    events.push({EchoEvent::reply, 0, msgId, text});
}

void EchoClientConnection::connected()
{
    events.push({EchoEvent::connected});
}

bool EchoClientConnection::closed(int errCode, const char* errMsg, const CommMsgBody* errBody)
{
    events.push({EchoEvent::closed, errCode, 0, errMsg ? errMsg : ""});
    return CommClientConnection::closed(errCode, errMsg, errBody);
}
