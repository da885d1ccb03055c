#ifndef rovazuz2a_tests_commtmroutedtestlink_h_included
#define rovazuz2a_tests_commtmroutedtestlink_h_included

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "plib/pcriticalsection.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commtmclienttestutil.h"

// Payloads of the given sizes: the first half of each repeats the filler so that the compression
// has work, the second half is pseudo-random from the seed.
inline std::vector<std::vector<uint8_t>> routedTestPayloads(uint32_t seed, std::initializer_list<size_t> sizes,
                                                            std::string_view filler)
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t size : sizes) {
        std::vector<uint8_t> p(size);
        for (size_t i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            p[i] = i < size / 2 ? uint8_t(filler[i % filler.size()]) : uint8_t(seed >> 16);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// A client and a server, each with its own routing table, joined by an outgoing-link manager that
// the derived link owns:
//   client object "cli://1" -> client table -> manager -> link to `address` -> test server(s)
//   -> server table -> server object "rec://1"
// up() opens a logical connection through it, so that user messages can then be sent either way.
class RoutedTestLink
{
public:
    static constexpr uint32_t cliId = 0x111;
    static constexpr uint32_t srvId = 0x222;
    static constexpr uint32_t session = 0x5E55;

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
    // The payload of a user message as it arrived.
    static std::vector<uint8_t> payloadOf(const ClientTestMsg& msg)
    {
        return std::vector<uint8_t>(msg.body.begin() + 12, msg.body.end());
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

    CommRoutingTable serverTable;
    SyncRecorder rec{serverTable, "rec://"};
    CommRoutingTable clientTable;
    SyncRecorder cli{clientTable, "cli://"};
    std::string address;
    _CommPhysicalConnection* cliLink = nullptr;
    _CommPhysicalConnection* srvLink = nullptr;
    uint32_t cliThisId = 0;
    uint32_t srvThisId = 0;

protected:
    RoutedTestLink() = default;
    ~RoutedTestLink() = default;

private:
    static void _send(CommRoutingTable& table, _CommPhysicalConnection* from, uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, 1, body);
        table.routeIncomingMessage(from, 0, 0, msg);
    }
};

#endif
