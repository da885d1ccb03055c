#ifndef rovazuz2a_tests_commrtablerecorder_h_included
#define rovazuz2a_tests_commrtablerecorder_h_included

#include <cstring>
#include <initializer_list>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

// The big-endian 4-byte value at a byte offset.
inline uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes.at(at)) << 24) | (uint32_t(bytes.at(at + 1)) << 16) | (uint32_t(bytes.at(at + 2)) << 8) |
           bytes.at(at + 3);
}

// A message as the routing table handed it on.
struct RecordedMsg
{
    _CommPhysicalConnection* phys = nullptr;
    bool direct = false; // the pass-through entry (no second locking)
    uint8_t type = 0;
    uint8_t priority = 0;
    uint16_t mux = 0;
    uint32_t muxChannelId = 0;
    uint16_t extFlags = 0;
    std::vector<uint8_t> body;
    uint16_t flags = 0;
    uint32_t recvId = 0;
    uint32_t sendId = 0;
    const uint8_t* content = nullptr; // where the body's bytes lay: one shared body, one place

    uint32_t u32(size_t at) const { return u32At(body, at); }
    // The bytes the transport sends: an id-patched body carries the header's two ids in front.
    std::vector<uint8_t> wire() const
    {
        std::vector<uint8_t> out = body;
        if ((flags & _CommMsg::flagIdPatch) && out.size() >= 8) {
            for (int i = 0; i < 4; ++i) {
                out[i] = static_cast<uint8_t>(recvId >> (24 - 8 * i));
                out[4 + i] = static_cast<uint8_t>(sendId >> (24 - 8 * i));
            }
        }
        return out;
    }
    uint32_t wireU32(size_t at) const { return u32At(wire(), at); }
};

inline std::vector<uint8_t> bytesOf(const CommMsgBody& body)
{
    return std::vector<uint8_t>(body._readPtr(), body._readPtr() + body._size());
}

// A thread manager without threads that records every call the routing table makes to it.
// It serves the addresses that start with its prefix.
class RecordingManager : public CommThreadManager
{
public:
    RecordingManager(CommRoutingTable& table, const char* name, const char* prefix_)
        : CommThreadManager(table, flagOwnDelivery), prefix(prefix_)
    {
        setName(name);
    }

    void deliverMessage(_CommPhysicalConnection& conn, _CommMsg& msg) override { record(conn, msg, false); }
    void deliverMessageLocked(_CommPhysicalConnection& conn, _CommMsg& msg) override { record(conn, msg, true); }
    bool isMyAddress(const char* address) override { return strncmp(address, prefix.c_str(), prefix.size()) == 0; }
    void connect(_CommPhysicalConnection& conn) override
    {
        connects.push_back(&conn);
        if (onConnect)
            onConnect(conn);
    }
    void forceDisconnect(_CommPhysicalConnection& conn) override { disconnects.push_back(&conn); }
    void acceptCancel() override
    {
        ++cancels;
        acceptCancelled = true;
    }
    bool acceptReinstate() override
    {
        ++reinstates;
        acceptCancelled = false;
        return true;
    }

    // The posts of one type, in order.
    std::vector<RecordedMsg> ofType(uint8_t type) const
    {
        std::vector<RecordedMsg> out;
        for (const RecordedMsg& m : posts) {
            if (m.type == type)
                out.push_back(m);
        }
        return out;
    }

    std::string prefix;
    std::vector<RecordedMsg> posts;
    std::vector<_CommPhysicalConnection*> connects;
    std::vector<_CommPhysicalConnection*> disconnects;
    int cancels = 0;
    int reinstates = 0;
    std::function<void(_CommPhysicalConnection&)> onConnect;
    std::function<void(const RecordedMsg&)> onPost; // may throw, as a failing transport would

private:
    void record(_CommPhysicalConnection& conn, _CommMsg& msg, bool direct)
    {
        posts.push_back({&conn, direct, msg.type, msg.priority, msg.mux, msg.muxChannelId, msg.extFlags,
                         bytesOf(msg.body), msg.flags, msg.recvId, msg.sendId, msg.body._readPtr()});
        msg.body._release(); // the table may still share it with other receivers
        if (onPost)
            onPost(posts.back());
    }
};

// A routing table whose timer messages are kept for the test to fire.
class RecordingTable : public CommRoutingTable
{
public:
    struct Timer
    {
        uint8_t type;
        int delay;
        std::vector<uint8_t> body;
    };

    // Hands the kept timer message of that index to the table as the timer thread would.
    void fire(size_t index)
    {
        CommMsgBody body;
        const std::vector<uint8_t>& bytes = timers.at(index).body;
        if (!bytes.empty())
            memcpy(body._append(bytes.size()), bytes.data(), bytes.size());
        _CommMsg msg(timers.at(index).type, 0, body);
        _processTimerMessage(msg);
    }

    std::vector<Timer> timers;

protected:
    void _postTimer(uint8_t type, CommMsgBody& body, int delay) override
    {
        timers.push_back({type, delay, bytesOf(body)});
        body.clear();
    }
};

// A routing table with a client manager ("cli://" addresses, one accepted link up) and a server
// manager ("tcp://" addresses, links made by the route search).
class RoutingFixture : public ::testing::Test
{
protected:
    using Table = CommRoutingTable;
    using Access = CommRoutingTableTest;

    struct Target
    {
        const char* address;
        int weight;
        const char* location;
    };

    void SetUp() override
    {
        client = table.createIncomingPhysConn("cli://10.0.0.9", &cli);
        table.physicalConnConnected(client, 0, 1, 7, 0);
    }

    void addRoute(const char* name, std::initializer_list<Target> targets)
    {
        CommRule rule;
        rule.name = name;
        for (const Target& t : targets)
            rule.targets.push_back({PString(t.address), t.weight, PString(t.location)});
        Access::rules(table).addRule(rule);
    }

    static CommMsgBody connectRequest(uint32_t cliId, const char* server, const char* object, const char* channel,
                                      const std::vector<std::string>& hops = {})
    {
        CommMsgBody body;
        body.composeUINT32(cliId).composeString(server).composeString(object).composeString(channel);
        body.composeString("guardA").composeString("");
        for (const std::string& hop : hops)
            body.composeString(hop.c_str());
        body.composeString("");
        return body;
    }
    static CommMsgBody ids(uint32_t thisId, uint32_t peerId)
    {
        CommMsgBody body;
        body.composeUINT32(thisId).composeUINT32(peerId);
        return body;
    }

    void send(Table::_PhysConn* phys, uint8_t type, uint8_t priority, CommMsgBody& body, uint16_t extFlags = 0,
              int mux = 0)
    {
        _CommMsg msg(type, priority, body);
        msg.extFlags = extFlags;
        table.routeIncomingMessage(phys, mux, 0, msg);
    }
    void send(Table::_PhysConn* phys, uint8_t type, uint8_t priority, CommMsgBody&& body, uint16_t extFlags = 0)
    {
        send(phys, type, priority, body, extFlags);
    }

    // The outbound link the route search made for the address, brought up.
    Table::_PhysConn* linkUp(const char* address, int isLocal = 0)
    {
        Table::_PhysConn* phys = Access::outbound(table, address);
        if (phys)
            table.physicalConnConnected(phys, 0, 2, 9, isLocal);
        return phys;
    }

    CommLogCapture log;
    RecordingTable table;
    RecordingManager cli{table, "cli", "cli://"};
    RecordingManager srv{table, "srv", "tcp://"};
    Table::_PhysConn* client = nullptr;
};

#endif
