#ifndef tools_echoservice_echoclientconnection_h_included
#define tools_echoservice_echoclientconnection_h_included

#include "rovazuz2a/commcliconn.h"
#include "tools/echoservice/echoclientevents.h"

// The client's one logical connection to the echo object: every callback becomes an event.
// Runs on the pool's thread like every connection.
class EchoClientConnection : public CommClientConnection
{
public:
    // Neither the factory nor the queue is owned; both outlive the connection.
    EchoClientConnection(CommClientGuardFactory& guardFactory, EchoEventQueue& events_)
        : CommClientConnection(guardFactory), events(events_)
    {
    }

    // A reply: body STRING text.
    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    void connected() override;
    // Reports the close; whether to reconnect is the connection's usual decision by code.
    bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody) override;

private:
    EchoEventQueue& events;
};

#endif
