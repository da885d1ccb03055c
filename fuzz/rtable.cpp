// The routing table: messages arriving on a client link, an in-process link and the outbound links
// its route search makes, with link events and the table's own timers fired in between. The thread
// managers have no threads; they take what the table hands them and keep the links it asks for.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/connfuzz.h"
#include "plib/pclock.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtablerules.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
class FuzzManager : public CommThreadManager
{
public:
    FuzzManager(CommRoutingTable& table, const char* name, const char* prefix_)
        : CommThreadManager(table, flagOwnDelivery), prefix(prefix_)
    {
        setName(name);
    }
    void deliverMessage(_CommPhysicalConnection&, _CommMsg& msg) override { msg.body._release(); }
    void deliverMessageLocked(_CommPhysicalConnection&, _CommMsg& msg) override { msg.body._release(); }
    bool isMyAddress(const char* address) override { return strncmp(address, prefix.c_str(), prefix.size()) == 0; }
    void connect(_CommPhysicalConnection& conn) override { made.push_back(&conn); }
    void forceDisconnect(_CommPhysicalConnection&) override {}

    std::string prefix;
    std::vector<_CommPhysicalConnection*> made; // outbound links asked for, in order
};

class FuzzTable : public CommRoutingTable
{
public:
    struct Timer
    {
        uint8_t type;
        std::string body;
    };
    std::vector<Timer> timers;

protected:
    void _postTimer(uint8_t type, CommMsgBody& body, int) override
    {
        if (timers.size() < 256)
            timers.push_back({type, std::string(reinterpret_cast<const char*>(body._readPtr()), body._size())});
        body.clear();
    }
};

void addRoute(CommRoutingTable& table, const char* name, const char* address)
{
    CommRule rule;
    rule.name = name;
    rule.targets.push_back({PString(address), 1, PString("")});
    table.addRule(rule);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    PFakeClock clock;
    FuzzTable table;
    FuzzManager cli(table, "cli", "cli://");
    FuzzManager srv(table, "srv", "tcp://");
    addRoute(table, "server*", "tcp://10.0.0.1:5000");
    addRoute(table, "other", "tcp://10.0.0.2:5000");
    table.addAlias("local*", nullptr, nullptr);
    fuzzRun([&] {
        std::vector<CommRoutingTable::_PhysConn*> links = {table.createIncomingPhysConn("cli://10.0.0.9", &cli),
                                                          table.createIncomingPhysConn("cli://local", &cli)};
        table.physicalConnConnected(links[0], 0, 1, 7, 0);
        table.physicalConnConnected(links[1], 0, 2, 8, 3);
        while (!in.empty()) {
            const uint8_t op = in.byte();
            switch (op % 8) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const int mux = in.byte() & 1;
                _CommMsg msg = fuzzMessage(in);
                msg.extFlags = uint16_t(op >> 3);
                const size_t k = (op / 8) % links.size();
                table.routeIncomingMessage(links[k], mux, 0, msg);
                break;
            }
            case 4: {
                if (table.timers.empty())
                    break;
                const FuzzTable::Timer timer = table.timers[in.byte() % table.timers.size()];
                CommMsgBody body;
                body._composeFixedBlock(reinterpret_cast<const uint8_t*>(timer.body.data()), timer.body.size());
                _CommMsg msg(timer.type, 0, body);
                table._processTimerMessage(msg);
                break;
            }
            case 5:
                // The outbound links asked for come up.
                for (_CommPhysicalConnection* made : srv.made) {
                    table.physicalConnConnected(made, 0, 3, 9, 0);
                    links.push_back(made);
                }
                srv.made.clear();
                break;
            case 6:
                clock.advanceSec(in.byte());
                break;
            default: {
                CommMsgBody quality;
                quality.composeUINT32(in.u32());
                table.serviceRequest(links[in.byte() % links.size()], 3, &quality);
                break;
            }
            }
        }
    });
    return 0;
}
