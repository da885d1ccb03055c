#ifndef rovazuz2a_tests_commtmsimpletestlink_h_included
#define rovazuz2a_tests_commtmsimpletestlink_h_included

#include <memory>
#include <string>
#include <vector>

#include "rovazuz2a/_commtmsimple.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commtmclienttestutil.h"
#include "rovazuz2a/tests/stream0testserver.h"

// A simple manager that reports its threads' ends (slaves included) to a watch and trusts the
// test root certificate.
class WatchedSimpleManager : public CommSimpleThreadManagerSSL, public ReleaseWatch
{
public:
    explicit WatchedSimpleManager(CommRoutingTable& table) : CommSimpleThreadManagerSSL(table)
    {
        const std::string root = ClientTestCertificates::get().pem("ca");
        addTrustedCertificate(root.c_str(), root.size());
    }
    void threadEnded(int threadNumber) override
    {
        CommSimpleThreadManagerSSL::threadEnded(threadNumber);
        noteReleased(threadNumber);
    }
};

// The configuration of a TLS test server with the test certificate for 127.0.0.1.
inline Stream0TestServer::Config simpleTestServerConfig()
{
    const ClientTestCertificates& certs = ClientTestCertificates::get();
    Stream0TestServer::Config config;
    config.certificateFile = certs.path("server-ca.pem");
    config.keyFile = certs.path("server.key");
    return config;
}

// A client and a server, each with its own routing table, joined by a simple manager's link:
//   client object "cli://1" -> client table -> simple manager -> TLS link -> test server(s)
//   -> server table -> server object "rec://1"
// up() opens a logical connection through it, so that user messages can then be sent either way.
class SimpleRoutedLink
{
public:
    static constexpr uint32_t cliId = 0x111;
    static constexpr uint32_t srvId = 0x222;
    static constexpr uint32_t session = 0x5E55;

    ~SimpleRoutedLink()
    {
        manager.shutdown();
        EXPECT_TRUE(manager.waitReleased(threadsToEnd));
    }

    // The address is "wyxssl0://127.0.0.1:<port>".
    void setPort(int port) { address = "wyxssl0://127.0.0.1:" + std::to_string(port); }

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
    void sendFromClient(uint8_t type, CommMsgBody&& body) { _send(clientTable, cliLink, type, body); }
    void sendFromClient(uint8_t type, CommMsgBody& body) { _send(clientTable, cliLink, type, body); }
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
        }
        return copy;
    }

    static CommMsgBody ids(uint32_t a, uint32_t b)
    {
        CommMsgBody body;
        body.composeUINT32(a).composeUINT32(b);
        return body;
    }

    CommRoutingTable serverTable;
    SyncRecorder rec{serverTable, "rec://"};
    CommRoutingTable clientTable;
    SyncRecorder cli{clientTable, "cli://"};
    WatchedSimpleManager manager{clientTable};
    // Connection threads that end by the time the manager has shut down.
    size_t threadsToEnd = 1;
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
