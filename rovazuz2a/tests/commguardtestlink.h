#ifndef rovazuz2a_tests_commguardtestlink_h_included
#define rovazuz2a_tests_commguardtestlink_h_included

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgtypes.h"

// Plays the client and the server connection pool for one logical connection, message by message,
// as the guard exchange puts them on the wire: connect request, request granted, guard request,
// intermediate steps, then the grant or the refusal.
class GuardTestLink : public _CommServerGuardConnection
{
public:
    enum Outcome
    {
        pending,
        connected,
        refused,        // the server's fatal error
        noGuard,        // no server guard factory took any offered name
        clientFailed    // a client guard answered false
    };
    static constexpr uint32_t clientId = 0x11223344;
    static constexpr uint32_t serverId = 0x55667788;
    static constexpr uint32_t firstSessionId = 0x0A0B0C0D;
    static constexpr uint8_t grantPriority = 3;

    GuardTestLink(CommClientGuardFactory& client_, std::vector<CommServerGuardFactory*> servers_)
        : client(client_), servers(std::move(servers_))
    {
    }

    // The server's first authorisation hook answers with these.
    uint16_t authCode = 0;
    std::string authText;
    CommMsgBody authReply; // sent as the grant's extra body when not empty
    // What the hook saw.
    std::string hookType, hookUser;
    CommMsgBody hookBody;

    // Results.
    Outcome outcome = pending;
    std::string guardRequest; // content of the guard request after the message type
    std::vector<std::string> offeredNames;
    uint16_t refusalCode = 0;
    std::string refusalText;
    CommMsgBody connectedBody;
    std::unique_ptr<CommClientGuard> clientGuard;
    std::unique_ptr<CommServerGuard> serverGuard;

    Outcome run()
    {
        auth = client.createAuth();
        CommMsgBody request;
        request.composeUINT32(clientId).composeString("server").composeString("object").composeString("type");
        client.composeGuardNames(request);
        request.composeString("").composeString("");
        serverConnectRequest(request);
        while (outcome == pending && !toClient.empty()) {
            auto [type, body] = std::move(toClient.front());
            toClient.pop_front();
            clientReceive(type, body);
        }
        return outcome;
    }

    // _CommServerGuardConnection
    bool isAuthenticating() const override { return authenticating; }
    uint32_t peerId() const override { return clientId; }
    uint32_t thisId() const override { return serverId; }
    uint32_t sessionId() const override { return serverSessionId; }
    uint8_t priority() const override { return grantPriority; }
    bool isExtended() const override { return false; }
    void postGuardMsg(uint8_t msgType, CommMsgBody& body) override { toClient.emplace_back(msgType, std::move(body)); }
    void guardRefused() override { authenticating = false; }
    void guardGranted() override { authenticating = false; }
    void authorizeUser(const char* guardType, const char* user, const CommMsgBody& clientBody, CommMsgBody&) override
    {
        hookType = guardType;
        hookUser = user;
        hookBody.copyFrom(clientBody);
        serverGuard->processAuthResult(authCode, authText.c_str(), authReply._size() ? &authReply : nullptr);
    }

    static std::string bytesOf(const CommMsgBody& b)
    {
        return std::string(reinterpret_cast<const char*>(b._readPtr()), b._size());
    }

private:
    void serverConnectRequest(const CommMsgBody& request)
    {
        CommMsgParser p(request);
        uint32_t id;
        const char *server, *object, *type, *name;
        p.parseUINT32(id).parseString(server).parseString(object).parseString(type);
        std::vector<const char*> names;
        for (p.parseString(name); *name; p.parseString(name)) {
            names.push_back(name);
            offeredNames.push_back(name);
        }
        for (p.parseString(name); *name; p.parseString(name))
            ADD_FAILURE() << "transit name from a client: " << name;
        EXPECT_TRUE(p.parseEnded());
        for (CommServerGuardFactory* f : servers)
            if ((serverGuard = f->createGuard(names, nullptr)))
                break;
        if (!serverGuard) {
            outcome = noGuard;
            return;
        }
        serverGuard->setConnection(this);
        CommMsgBody granted;
        granted.composeUINT32(clientId).composeUINT32(serverId).composeBYTE(grantPriority).composeString(
            serverGuard->getName());
        toClient.emplace_back(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, std::move(granted));
    }

    void serverReceive(uint8_t type, const CommMsgBody& body)
    {
        CommMsgParser p(body);
        uint32_t peer, self, session;
        p.parseUINT32(peer).parseUINT32(self).parseUINT32(session);
        EXPECT_EQ(peer, serverId);
        EXPECT_EQ(self, clientId);
        if (type == _COMM_MSGTYPE_CONNECT_GUARD_REQUEST) {
            serverSessionId = session;
            authenticating = true;
            serverGuard->processFirstRequest(p);
        } else {
            EXPECT_EQ(session, serverSessionId);
            serverGuard->processAddRequest(p);
        }
    }

    void clientReceive(uint8_t type, const CommMsgBody& body)
    {
        CommMsgParser p(body);
        uint32_t self, peer, session;
        switch (type) {
        case _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED: {
            uint8_t prio;
            const char* name;
            p.parseUINT32(self).parseUINT32(peer).parseBYTE(prio).parseString(name);
            clientGuard.reset();
            clientGuard = client.createGuard(name, auth.get());
            ASSERT_TRUE(clientGuard);
            CommMsgBody guardReq;
            guardReq.composeUINT32(peer).composeUINT32(self).composeUINT32(++clientSessionId);
            clientGuard->composeFirstRequest(guardReq);
            guardRequest = bytesOf(guardReq);
            serverReceive(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, guardReq);
            break;
        }
        case _COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE: {
            p.parseUINT32(self).parseUINT32(peer).parseUINT32(session);
            EXPECT_EQ(session, clientSessionId);
            CommMsgBody addReq;
            addReq.composeUINT32(peer).composeUINT32(self).composeUINT32(session);
            if (!clientGuard->processAddResponse(addReq, p)) {
                outcome = clientFailed;
                return;
            }
            serverReceive(_COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST, addReq);
            break;
        }
        case _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED: {
            uint8_t prio;
            p.parseUINT32(self).parseUINT32(peer).parseUINT32(session).parseBYTE(prio);
            EXPECT_EQ(self, clientId);
            EXPECT_EQ(session, clientSessionId);
            EXPECT_EQ(prio, grantPriority);
            if (!clientGuard->processGranted(p)) {
                outcome = clientFailed;
                return;
            }
            if (!p.parseEnded())
                p.parseMsgBody(connectedBody);
            EXPECT_TRUE(p.parseEnded());
            outcome = connected;
            break;
        }
        case _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR: {
            const char* text;
            p.parseUINT32(self).parseUINT32(peer).parseUINT16(refusalCode).parseString(text);
            refusalText = text;
            outcome = refused;
            break;
        }
        default:
            ADD_FAILURE() << "unexpected message type " << int(type);
            outcome = clientFailed;
        }
    }

    CommClientGuardFactory& client;
    std::vector<CommServerGuardFactory*> servers;
    std::unique_ptr<CommClientGuardAuth> auth;
    std::deque<std::pair<uint8_t, CommMsgBody>> toClient;
    uint32_t clientSessionId = firstSessionId;
    uint32_t serverSessionId = 0;
    bool authenticating = false;
};

#endif
