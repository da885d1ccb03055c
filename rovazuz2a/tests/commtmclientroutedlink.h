#ifndef rovazuz2a_tests_commtmclientroutedlink_h_included
#define rovazuz2a_tests_commtmclientroutedlink_h_included

#include <memory>
#include <string>
#include <vector>

#include "plib/pcriticalsection.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/tests/commtmclienttestutil.h"
#include "rovazuz2a/tests/stream0testserver.h"

// A client and a server, each with its own routing table, joined by a client manager's link:
//   client object "cli://1" -> client table -> client manager -> stream link -> test server
//   -> server table -> server object "rec://1"
// up() opens a logical connection through it, so that user messages can then be sent either way.
class ClientRoutedLink
{
public:
    static constexpr uint32_t cliId = 0x111;
    static constexpr uint32_t srvId = 0x222;
    static constexpr uint32_t session = 0x5E55;

    // tls: a wyxssl0:// link to a TLS server whose certificate the client trusts.
    explicit ClientRoutedLink(bool tls_, Stream0TestServer::Config config = {}) : tls(tls_)
    {
        if (tls) {
            const ClientTestCertificates& certs = ClientTestCertificates::get();
            config.certificateFile = certs.path("server-ca.pem");
            config.keyFile = certs.path("server.key");
            auto ssl = std::make_unique<WatchedManager<CommClientThreadManagerSSL>>(clientTable);
            const std::string root = certs.pem("ca");
            ssl->sslClient().addTrustedCertificate(root.c_str(), root.size());
            watch = ssl.get();
            manager = std::move(ssl);
        }
        else {
            auto plain = std::make_unique<WatchedManager<CommClientThreadManager>>(clientTable);
            watch = plain.get();
            manager = std::move(plain);
        }
        server = std::make_unique<Stream0TestServer>(serverTable, config);
        address = std::string(tls ? "wyxssl0://" : "wyxtcp0://") + "127.0.0.1:" + std::to_string(server->port());
    }
    ~ClientRoutedLink()
    {
        manager->shutdown();
        EXPECT_TRUE(watch->waitAllReleased());
    }

    // Opens the logical connection; true when every step arrived.
    bool up()
    {
        cliLink = clientTable.createIncomingPhysConn("cli://1", &cli);
        clientTable.physicalConnConnected(cliLink, 0, 1, 7, 0);
        addClientTestRoute(clientTable, "srv", address);
        addClientTestRoute(serverTable, "srv", "rec://1");
        CommMsgBody request;
        request.composeUINT32(cliId).composeString("srv").composeString("obj").composeString("ch");
        request.composeString("guardA").composeString("").composeString("");
        sendFromClient(_COMM_MSGTYPE_CONNECT_REQUEST, request);
        cliThisId = cli.next(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED).u32(4);
        srvLink = rec.nextConnect();
        if (!srvLink)
            return false;
        serverTable.physicalConnConnected(srvLink, 0, 2, 9, 0);
        srvThisId = rec.next(_COMM_MSGTYPE_CONNECT_REQUEST).u32(0);
        sendFromServer(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, ids(srvThisId, srvId));
        sendFromServer(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, ids(srvThisId, srvId).composeBYTE(5));
        cli.next(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED);
        sendFromClient(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, ids(cliThisId, cliId).composeUINT32(session));
        rec.next(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST);
        sendFromServer(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED,
                       ids(srvThisId, srvId).composeUINT32(session).composeBYTE(5));
        return cli.next(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED).type != 0;
    }

    // A user message's body: the connection's ids and session, then the payload.
    CommMsgBody userMsg(bool fromClient, const std::vector<uint8_t>& payload)
    {
        CommMsgBody body = fromClient ? ids(cliThisId, cliId) : ids(srvThisId, srvId);
        body.composeUINT32(session);
        body._composeFixedBlock(payload.data(), payload.size());
        return body;
    }
    void sendFromClient(uint8_t type, CommMsgBody& body) { _send(clientTable, cliLink, type, body); }
    void sendFromClient(uint8_t type, CommMsgBody&& body) { _send(clientTable, cliLink, type, body); }
    void sendFromServer(uint8_t type, CommMsgBody& body) { _send(serverTable, srvLink, type, body); }
    void sendFromServer(uint8_t type, CommMsgBody&& body) { _send(serverTable, srvLink, type, body); }

    // The client table's record of the link, read under the table lock.
    _CommPhysicalConnection linkRecord()
    {
        PLock guard(clientTable.getTableLock());
        _CommPhysicalConnection* phys = CommRoutingTableTest::outbound(clientTable, address.c_str());
        _CommPhysicalConnection copy;
        if (phys) {
            copy.thread = phys->thread;
            copy.channelId = phys->channelId;
            copy.state = phys->state;
            copy.failures = phys->failures;
            copy.quality = phys->quality;
        }
        return copy;
    }

    static CommMsgBody ids(uint32_t a, uint32_t b)
    {
        CommMsgBody body;
        body.composeUINT32(a).composeUINT32(b);
        return body;
    }

    bool tls;
    CommRoutingTable serverTable;
    SyncRecorder rec{serverTable, "rec://"};
    std::unique_ptr<Stream0TestServer> server;
    CommRoutingTable clientTable;
    SyncRecorder cli{clientTable, "cli://"};
    std::unique_ptr<CommClientThreadManagerBase> manager;
    ReleaseWatch* watch = nullptr;
    std::string address;
    _CommPhysicalConnection* cliLink = nullptr;
    _CommPhysicalConnection* srvLink = nullptr;
    uint32_t cliThisId = 0;
    uint32_t srvThisId = 0;

private:
    static void _send(CommRoutingTable& table, _CommPhysicalConnection* from, uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, 1, body);
        table.routeIncomingMessage(from, 0, 0, msg);
    }
};

#endif
