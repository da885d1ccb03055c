#ifndef rovazuz2a_tests_commtmrwtestutil_h_included
#define rovazuz2a_tests_commtmrwtestutil_h_included

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlmtestside.h"

inline constexpr int rwTestWaitMs = 30000;

// Waits until the process log holds the text count times; the log file's changes wake the wait.
inline bool waitForLog(const CommLogCapture& log, const std::string& text, int count = 1, int timeoutMs = rwTestWaitMs)
{
    auto seen = [&] {
        const std::string all = log.text();
        int n = 0;
        for (size_t pos = all.find(text); pos != std::string::npos; pos = all.find(text, pos + 1))
            ++n;
        return n >= count;
    };
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    inotify_add_watch(fd, PLogFileName(), IN_MODIFY);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool found = seen();
    while (!found && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            break;
        char events[4096];
        while (read(fd, events, sizeof events) > 0) {
        }
        found = seen();
    }
    close(fd);
    return found;
}

// A blocking TCP connection to 127.0.0.1; -1 on failure.
inline int rawLoopbackConnect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Whether the peer has closed the connection within timeoutMs (anything it sent is skipped).
inline bool peerClosed(int fd, int timeoutMs)
{
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
    }
}

// One process's end of a routed link over a transport manager: a routing table, the manager and a
// recorder for the local ends of the logical connections ("loc://", one link up at construction).
// The table's own timers run, so a connect that came before the peer listened is tried again.
struct RwSide
{
    using Factory = std::function<std::unique_ptr<CommThreadManager>(CommRoutingTable&)>;

    RwSide(const char* localAddress, const Factory& make) : manager(make(table))
    {
        local = table.createIncomingPhysConn(localAddress, &recorder);
        table.physicalConnConnected(local, 0, 1, 1, 3);
    }
    ~RwSide()
    {
        table.shutdown();
        table.waitUntilTerminated(60);
    }

    void send(uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, 5, body);
        table.routeIncomingMessage(local, 0, 0, msg);
    }
    void send(uint8_t type, CommMsgBody&& body) { send(type, body); }

    static CommMsgBody ids(uint32_t a, uint32_t b)
    {
        CommMsgBody body;
        body.composeUINT32(a).composeUINT32(b);
        return body;
    }

    // Server side: answers for the object "obj" under the name "srv".
    void serve()
    {
        CommRoutingTableTest::rules(table).addAlias("srv", nullptr, nullptr);
        send(_COMM_MSGTYPE_REGISTER_SERVEROBJECT, CommMsgBody().composeUINT32(1).composeString("obj"));
    }
    // Client side: "srv" is reached at the address.
    void route(const PString& address)
    {
        CommRule rule;
        rule.name = "srv";
        rule.targets.push_back({address, 1, PString()});
        CommRoutingTableTest::rules(table).addRule(rule);
    }
    // Client side: opens the logical connection and returns cliThisId once the guard is granted,
    // 0 when a step did not arrive.
    uint32_t open(uint32_t cliId, uint32_t session)
    {
        CommMsgBody body;
        body.composeUINT32(cliId).composeString("srv").composeString("obj").composeString("ch");
        body.composeString("guardA").composeString("").composeString("");
        send(_COMM_MSGTYPE_CONNECT_REQUEST, body);
        RecordedMsg step;
        if (!recorder.waitFor(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, step))
            return 0;
        const uint32_t cliThisId = step.u32(4);
        if (!recorder.waitFor(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, step))
            return 0;
        send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, ids(cliThisId, cliId).composeUINT32(session));
        return recorder.waitFor(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, step) ? cliThisId : 0;
    }
    // Server side: grants the next request and its guard; srvThisId, or 0.
    uint32_t accept(uint32_t srvId, uint32_t session)
    {
        RecordedMsg step;
        if (!recorder.waitFor(_COMM_MSGTYPE_CONNECT_REQUEST, step))
            return 0;
        const uint32_t srvThisId = step.u32(0);
        send(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, ids(srvThisId, srvId));
        send(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, ids(srvThisId, srvId).composeBYTE(5));
        if (!recorder.waitFor(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, step))
            return 0;
        send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, ids(srvThisId, srvId).composeUINT32(session).composeBYTE(5));
        return srvThisId;
    }

    CommRoutingTable table;
    std::unique_ptr<CommThreadManager> manager;
    WaitingRecorder recorder{table, "loc", "loc://"};
    CommRoutingTable::_PhysConn* local = nullptr;
};

#endif
