#ifndef rovazuz2a_tests_commtmlmtestside_h_included
#define rovazuz2a_tests_commtmlmtestside_h_included

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "plib/pipcfolder.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlm.h"
#include "rovazuz2a/tests/commrtablerecorder.h"

// A manager for the local ends of logical connections: keeps what the routing table hands to it
// (from any thread) for the test thread to wait on.
class WaitingRecorder : public CommThreadManager
{
public:
    WaitingRecorder(CommRoutingTable& table, const char* name, const char* prefix_)
        : CommThreadManager(table, flagOwnDelivery), prefix(prefix_)
    {
        setName(name);
    }

    void deliverMessage(_CommPhysicalConnection& conn, _CommMsg& msg) override { _record(conn, msg); }
    void deliverMessageLocked(_CommPhysicalConnection& conn, _CommMsg& msg) override { _record(conn, msg); }
    bool isMyAddress(const char* address) override { return strncmp(address, prefix.c_str(), prefix.size()) == 0; }
    void forceDisconnect(_CommPhysicalConnection&) override {}

    // The oldest message of that type, waiting at most timeoutMs for it; false when none came.
    bool waitFor(uint8_t type, RecordedMsg& out, int timeoutMs = 20000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        auto found = [&] {
            for (auto it = posts.begin(); it != posts.end(); ++it) {
                if (it->type == type) {
                    out = *it;
                    posts.erase(it);
                    return true;
                }
            }
            return false;
        };
        return arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), found);
    }
    // While held, the thread that delivers stops after one message: a receiver that stopped reading.
    void hold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = true;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = false;
        }
        arrived.notify_all();
    }

private:
    void _record(_CommPhysicalConnection& conn, _CommMsg& msg)
    {
        std::unique_lock<std::mutex> lock(mutex);
        posts.push_back({&conn, false, msg.type, msg.priority, msg.mux, msg.muxChannelId, msg.extFlags,
                         bytesOf(msg.body)});
        msg.body._release(); // the table may share it with other receivers
        arrived.notify_all();
        arrived.wait(lock, [this] { return !held; });
    }

    std::string prefix;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<RecordedMsg> posts;
    bool held = false;
};

// One process's end of a shared-memory link: a routing table, the shared-memory manager and a
// recorder for the local end of the logical connections ("loc://" links, one up at construction).
struct SmemSide
{
    explicit SmemSide(const char* localAddress)
    {
        local = table.createIncomingPhysConn(localAddress, &recorder);
        table.physicalConnConnected(local, 0, 1, 1, 3);
    }
    ~SmemSide()
    {
        table.shutdown();
        table.waitUntilTerminated(60);
    }

    void send(uint8_t type, uint8_t priority, CommMsgBody& body)
    {
        _CommMsg msg(type, priority, body);
        table.routeIncomingMessage(local, 0, 0, msg);
    }
    void send(uint8_t type, uint8_t priority, CommMsgBody&& body) { send(type, priority, body); }

    RecordingTable table;
    CommLMThreadManager manager{table, false};
    WaitingRecorder recorder{table, "loc", "loc://"};
    CommRoutingTable::_PhysConn* local = nullptr;
};

// The two ends of the logical connections that the test messages travel on. The server side
// answers for the server object "obj" (the alias "srv"); the client side reaches "srv" over
// wyxsmem:// at the given port.
namespace SmemLogConn
{
inline CommMsgBody ids(uint32_t a, uint32_t b)
{
    CommMsgBody body;
    body.composeUINT32(a).composeUINT32(b);
    return body;
}

inline void serveObject(SmemSide& side, int port)
{
    CommRoutingTableTest::rules(side.table).addAlias("srv", nullptr, nullptr);
    side.send(_COMM_MSGTYPE_REGISTER_SERVEROBJECT, 4, CommMsgBody().composeUINT32(1).composeString("obj"));
    side.manager.listenPort(port);
}

inline void routeToServer(SmemSide& side, int port)
{
    CommRule rule;
    rule.name = "srv";
    rule.targets.push_back({formatString("wyxsmem://anyname:%d", port), 1, PString()});
    CommRoutingTableTest::rules(side.table).addRule(rule);
}

// Client side: asks for a connection whose channel names its priority. Returns cliThisId, or 0.
inline uint32_t request(SmemSide& side, uint32_t cliId, int priority)
{
    CommMsgBody body;
    body.composeUINT32(cliId).composeString("srv").composeString("obj");
    body.composeString(formatString("ch%d", priority).c_str()).composeString("guardA").composeString("");
    body.composeString("");
    side.send(_COMM_MSGTYPE_CONNECT_REQUEST, 5, body);
    RecordedMsg accepted;
    return side.recorder.waitFor(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, accepted) ? accepted.u32(4) : 0;
}

// Server side: answers the next request with the priority its channel names. Returns srvThisId,
// or 0.
inline uint32_t grant(SmemSide& side, uint32_t srvId, int& priority)
{
    RecordedMsg req;
    if (!side.recorder.waitFor(_COMM_MSGTYPE_CONNECT_REQUEST, req))
        return 0;
    const uint32_t srvThisId = req.u32(0);
    // The channel is the fourth field: after the id and two zero-terminated texts.
    size_t at = 4;
    for (int skip = 0; skip < 2; ++skip)
        at = std::find(req.body.begin() + at, req.body.end(), 0) - req.body.begin() + 1;
    priority = atoi(reinterpret_cast<const char*>(req.body.data() + at + 2));
    side.send(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, 5, ids(srvThisId, srvId));
    side.send(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, 5, ids(srvThisId, srvId).composeBYTE(priority));
    return srvThisId;
}

// Client side: the guard request once the grant has arrived.
inline bool guard(SmemSide& side, uint32_t cliThisId, uint32_t cliId, uint32_t session)
{
    RecordedMsg granted;
    if (!side.recorder.waitFor(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, granted))
        return false;
    side.send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, 5, ids(cliThisId, cliId).composeUINT32(session));
    return true;
}

// Server side: grants the guard request.
inline bool guardGranted(SmemSide& side, uint32_t srvThisId, uint32_t srvId, uint32_t session, int priority)
{
    RecordedMsg req;
    if (!side.recorder.waitFor(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, req))
        return false;
    side.send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, 5,
              ids(srvThisId, srvId).composeUINT32(session).composeBYTE(static_cast<uint8_t>(priority)));
    return true;
}
}

// Waits (at most timeoutMs) until a file of that name exists in the private IPC folder.
inline bool waitForIpcFile(const PString& name, int timeoutMs)
{
    const PString folder = PIpcFolder::folder();
    const PString path = PIpcFolder::path(name.c_str());
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE);
    bool found = access(path.c_str(), F_OK) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            break;
        char events[4096];
        while (read(fd, events, sizeof events) > 0) {
        }
        found = access(path.c_str(), F_OK) == 0;
    }
    close(fd);
    return found;
}

#endif
