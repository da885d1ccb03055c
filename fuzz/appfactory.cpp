// What peers send to the request/reply channels, the monitor logger, and the application factory's
// control and children's connections: records of a byte choosing the receiver, a UINT32 message id
// and the body.
#include "fuzz/connfuzz.h"
#include "plib/pclock.h"
#include "commextlib/commextcliconn.h"
#include "rovazuz2a/commappfactory.h"
#include "rovazuz2a/commcligconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commmonitorlogger.h"
#include "rovazuz2a/commrtable.h"

namespace
{
class FuzzProxyPool : public CommExtCliConnPool
{
public:
    using CommExtCliConnPool::CommExtCliConnPool;
    const char* name() const override { return "fuzz"; }
};

class FuzzRequest : public CommExtCliRequest
{
public:
    using CommExtCliRequest::CommExtCliRequest;
    void processReply(uint32_t, const CommMsgBody&) override {}
};

// A connection of a server pool that never connected: its posts are dropped.
template <class Base>
class Pooled : public Base
{
public:
    template <class... Args>
    Pooled(CommServerConnectionPool& pool_, Args&&... args) : Base(std::forward<Args>(args)...)
    {
        this->pool = &pool_;
    }
    ~Pooled() override { this->pool = nullptr; }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    PFakeClock clock;
    FuzzPoolInterface inter;
    CommClientConnectionPool clientPool(inter);
    CommServerConnectionPool serverPool(inter);
    CommRoutingTable table;
    CommFactoryServerBase factory(table, nullptr);
    _CommFactoryServerObject object(inter, factory);
    CommClientGConnection gconn(CommClientNullGuardFactory::instance());
    FuzzProxyPool proxies(clientPool, CommClientNullGuardFactory::instance());
    CommMonitorLoggerObject monitor;
    Pooled<_CommFactoryServerConnection> control(serverPool, object);
    Pooled<_CommFactorySubFactoryServerConnection> child(serverPool, object);
    fuzzRun([&] {
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        clientPool.processMessage(up);
        clientPool.connect(gconn.connection(), "server", "object", "g");
        proxies.addConnection("server", "object", "p", 1);
        proxies.addConnection("server", "object", "q", 2);
        CommMsgBody body;
        proxies.sendRequest(new FuzzRequest(7, body));
        CommMonitorLoggerObject::guardFactory().setAuth("fuzz", "fuzz");
        monitor.init(clientPool, "monitor", "fuzz", true);
        CommMsgBody init;
        factory.composeInitBody(init);
        object.init(init);
    });
    while (!in.empty()) {
        const uint8_t receiver = in.byte();
        const uint32_t msgId = in.u32();
        const CommMsgBody body = fuzzBodyOf(in.record());
        // The children's announcements that do not fit the records are refused by assertion.
        fuzzRun(
            [&] {
                switch (receiver % 6) {
                case 0:
                    gconn.connection().processMessage(msgId, body);
                    break;
                case 1:
                case 2:
                    proxies.connectionAt(receiver % 6 - 1).processMessage(msgId, body);
                    break;
                case 3:
                    monitor.connection()->processMessage(msgId, body);
                    break;
                case 4:
                    object.processControlMessage(control, msgId, body);
                    break;
                default:
                    child.processMessage(msgId, body);
                }
            },
            "commappfactory_subfactory.cpp");
    }
    fuzzRun([&] {
        if (gconn.connection().isRegistered())
            clientPool.disconnect(gconn.connection());
    });
    return 0;
}
