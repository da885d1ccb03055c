// A child program of the application factory's tests.
//
// As a sub-factory (arguments: address suffix, name, log file, "0", the variable's name): decodes
// the startup body from the environment, connects back over a unix socket with the connection type
// it names, announces itself, answers each create request (init body: INT16 the answer, BOOL report
// the object dead afterwards, INT32 x 3 failure counts to report when any is non-zero).
// As a dispatcher (arguments: "-debug", "-logfile", log file, file): only waits.
// Both log their arguments to the log file and end at SIGUSR1, or when the parent goes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commconcli.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmrw.h"

namespace
{
enum : uint32_t
{
    msgConnected = 9320,
    msgObjectDead = 9321,
    msgCreate = 9322,
    msgCreateReply = 9323,
    msgRequest = 9326,
    msgFailures = 9332,
};

struct Startup
{
    std::string name, address, object, connType;
};

bool decodeStartup(const char* hex, Startup& out)
{
    const size_t n = hex ? strlen(hex) : 0;
    if (n == 0 || n % 2 != 0)
        return false;
    CommMsgBody body;
    for (size_t i = 0; i < n; i += 2) {
        const std::string pair(hex + i, 2);
        char* end;
        const unsigned long byte = strtoul(pair.c_str(), &end, 16);
        if (*end)
            return false;
        body.composeBYTE(static_cast<uint8_t>(byte));
    }
    const char *name, *address, *object, *connType;
    CommMsgParser(body).parseString(name).parseString(address).parseString(object).parseString(connType);
    out = Startup{name, address, object, connType};
    return true;
}

class SubFactoryConnection : public CommClientConnection
{
public:
    SubFactoryConnection(const std::string& name_) : CommClientConnection(CommClientNullGuardFactory::instance()), name(name_) {}

    void connected() override
    {
        CommMsgBody body;
        body.composeString(name.c_str()).composeString("");
        post(msgConnected, body);
        PLog("appchild: connected");
    }
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        if (msgId == msgRequest) {
            PLog("appchild: request");
            return;
        }
        if (msgId != msgCreate)
            return;
        int32_t requestId;
        const char* object;
        CommMsgBody init;
        CommMsgParser(body).parseINT32(requestId).parseString(object).parseMsgBody(init);
        int16_t answer = 0;
        bool dead = false;
        int32_t failures[3] = {0, 0, 0};
        CommMsgParser parser(init);
        if (!parser.parseEnded())
            parser.parseINT16(answer).parseBOOL(dead).parseINT32(failures[0]).parseINT32(failures[1]).parseINT32(failures[2]);
        PLog("appchild: create '%s' request %08X", object, static_cast<uint32_t>(requestId));
        CommMsgBody reply;
        reply.composeUINT32(static_cast<uint32_t>(requestId)).composeINT16(answer);
        post(msgCreateReply, reply);
        if (failures[0] || failures[1] || failures[2]) {
            CommMsgBody report;
            report.composeINT32(failures[0]).composeINT32(failures[1]).composeINT32(failures[2]);
            post(msgFailures, report);
        }
        if (dead) {
            CommMsgBody report;
            report.composeString(name.c_str()).composeString(object);
            post(msgObjectDead, report);
        }
    }

private:
    std::string name;
};

class SubFactoryClient : public CommConsoleClientObject
{
public:
    SubFactoryClient(CommConsoleClientInterface& inter, const Startup& startup_)
        : CommConsoleClientObject(inter), startup(startup_), pool(inter), conn(startup_.name)
    {
    }
    ~SubFactoryClient() override
    {
        if (conn.isRegistered())
            pool.disconnect(conn);
    }
    void processMessage(_CommMsg& msg) override
    {
        const bool first = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT && !started;
        pool.processMessage(msg);
        if (first) {
            started = true;
            pool.connect(conn, startup.address.c_str(), startup.object.c_str(), startup.connType.c_str());
        }
    }

private:
    Startup startup;
    CommClientConnectionPool pool;
    SubFactoryConnection conn;
    bool started = false;
};

int waitForEnd(sigset_t& set)
{
    int sig = 0;
    sigwait(&set, &sig);
    PLog("appchild: signal %d", sig);
    return 0;
}
}

int main(int argc, char** argv)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    // A parent that went before the request above sends nothing: end now rather than outlive it.
    if (getppid() == 1)
        return 0;
    // The log file is the child's output: it never holds on to the test runner's pipes.
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
        return 2;
    if (argc != 6 && argc != 5)
        return 2;
    const bool dispatcher = strcmp(argv[1], "-debug") == 0;
    PLogInit(new PLogFile(argv[3], 0));
    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(i > 1 ? "|" : "") + argv[i];
    PLog("appchild: args %s", args.c_str());
    PLog("appchild: pid %d", static_cast<int>(getpid()));
    if (dispatcher)
        return waitForEnd(set);

    Startup startup;
    if (!decodeStartup(getenv(argv[5]), startup)) {
        PLog("appchild: bad startup body");
        return 3;
    }
    PLog("appchild: startup %s|%s|%s|%s", startup.name.c_str(), startup.address.c_str(), startup.object.c_str(),
         startup.connType.c_str());
    CommRoutingTable table;
    CommRWThreadManagerUnix links(table, false);
    PIniFile rules;
    const std::string text = "[comm]\nrule=" + startup.address + " " + startup.address + "\n";
    rules.loadFromBuffer(text.data(), text.size());
    table.dynamicInit(rules);
    CommConsoleClientThreadManager consoles(table);
    std::unique_ptr<CommConsoleClientInterface> inter = consoles.createInterface();
    SubFactoryClient client(*inter, startup);
    consoles.registerClient(client);
    table.start();
    const int rc = waitForEnd(set);
    table.shutdown();
    table.waitUntilTerminated(10);
    return rc;
}
