#ifndef rovazuz2a_tests_commtmclienttestutil_h_included
#define rovazuz2a_tests_commtmclienttestutil_h_included

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/openssltool.h"

// How long a test waits for another thread at most before it fails.
inline constexpr auto clientTestWaitLimit = std::chrono::seconds(30);

// Tells a test when the threads of a client manager have gone.
class ReleaseWatch
{
public:
    void noteStarted()
    {
        std::lock_guard<std::mutex> guard(lock);
        ++started;
    }
    void noteReleased(int threadNumber)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            released.push_back(threadNumber);
        }
        cv.notify_all();
    }
    // True once count threads have ended.
    bool waitReleased(size_t count, std::chrono::seconds limit = clientTestWaitLimit)
    {
        std::unique_lock<std::mutex> guard(lock);
        return cv.wait_for(guard, limit, [&] { return released.size() >= count; });
    }
    // True once every thread started so far has ended.
    bool waitAllReleased()
    {
        std::unique_lock<std::mutex> guard(lock);
        return cv.wait_for(guard, clientTestWaitLimit, [&] { return released.size() >= started; });
    }
    std::vector<int> releasedThreads()
    {
        std::lock_guard<std::mutex> guard(lock);
        return released;
    }

private:
    std::mutex lock;
    std::condition_variable cv;
    size_t started = 0;
    std::vector<int> released;
};

// A client manager that reports its threads' ends to a watch, and shows a test its thread table.
template <class Manager>
class WatchedManager : public Manager, public ReleaseWatch
{
public:
    using Manager::Manager;

    void connect(_CommPhysicalConnection& conn) override
    {
        noteStarted();
        Manager::connect(conn);
    }
    void releaseThread(int threadNumber) override
    {
        Manager::releaseThread(threadNumber);
        noteReleased(threadNumber);
    }
    // The channel id of the thread with that number, 0 when the number is free.
    uint32_t channelOf(int threadNumber)
    {
        PLock guard(this->cs);
        if (threadNumber < 0 || static_cast<size_t>(threadNumber) >= this->threads.size())
            return 0;
        auto* thread = static_cast<_CommClientThreadBase*>(this->threads[threadNumber].thread.get());
        return thread ? thread->getChannelId() : 0;
    }
};

// An outgoing physical connection record that no route made: a test hands it to a manager and
// reads the reports from it. Failures start at a mark, so that a reported weight of 0 still shows.
struct StandaloneLink
{
    static constexpr int32_t failureMark = 1000;

    StandaloneLink(CommThreadManager& manager, const std::string& address)
    {
        phys.address = address.c_str();
        phys.manager = &manager;
        phys.state = CommRoutingTable::_StatePhysConnConnecting;
        phys.failures = failureMark;
    }

    _CommPhysicalConnection phys;
};

// A message as a routing table handed it to a recorder.
struct ClientTestMsg
{
    uint8_t type = 0;
    uint8_t priority = 0;
    std::vector<uint8_t> body;

    uint32_t u32(size_t at) const
    {
        return (uint32_t(body.at(at)) << 24) | (uint32_t(body.at(at + 1)) << 16) | (uint32_t(body.at(at + 2)) << 8) |
               body.at(at + 3);
    }
};

// A manager without threads that keeps what its routing table posts and the links it is asked to
// make, for a test thread to wait on. It serves the addresses that start with its prefix.
class SyncRecorder : public CommThreadManager
{
public:
    SyncRecorder(CommRoutingTable& table, const char* prefix_) : CommThreadManager(table, flagOwnDelivery), prefix(prefix_)
    {
        setName(prefix_);
    }

    void deliverMessage(_CommPhysicalConnection&, _CommMsg& msg) override { _record(msg); }
    void deliverMessageLocked(_CommPhysicalConnection&, _CommMsg& msg) override { _record(msg); }
    bool isMyAddress(const char* address) override { return strncmp(address, prefix.c_str(), prefix.size()) == 0; }
    void connect(_CommPhysicalConnection& conn) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            connects.push_back(&conn);
        }
        cv.notify_all();
    }
    void forceDisconnect(_CommPhysicalConnection&) override {}

    // The next message of that type after the ones already taken; fails the test after the limit.
    ClientTestMsg next(uint8_t type)
    {
        std::unique_lock<std::mutex> guard(lock);
        size_t& from = taken[type];
        bool found = cv.wait_for(guard, clientTestWaitLimit, [&] {
            for (; from < posts.size(); ++from) {
                if (posts[from].type == type)
                    return true;
            }
            return false;
        });
        EXPECT_TRUE(found) << "no message of type " << int(type);
        return found ? posts[from++] : ClientTestMsg();
    }
    _CommPhysicalConnection* nextConnect()
    {
        std::unique_lock<std::mutex> guard(lock);
        bool found = cv.wait_for(guard, clientTestWaitLimit, [&] { return !connects.empty(); });
        EXPECT_TRUE(found) << "no connect";
        return found ? connects.front() : nullptr;
    }

private:
    void _record(_CommMsg& msg)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            posts.push_back({msg.type, msg.priority,
                             std::vector<uint8_t>(msg.body._readPtr(), msg.body._readPtr() + msg.body._size())});
        }
        msg.body.clear();
        cv.notify_all();
    }

    std::string prefix;
    std::mutex lock;
    std::condition_variable cv;
    std::vector<ClientTestMsg> posts;
    size_t taken[256] = {};
    std::vector<_CommPhysicalConnection*> connects;
};

// Routes the server name to the address in the table.
inline void addClientTestRoute(CommRoutingTable& table, const char* name, const std::string& address)
{
    CommRule rule;
    rule.name = name;
    rule.targets.push_back({PString(address.c_str()), 1, PString("")});
    CommRoutingTableTest::rules(table).addRule(rule);
}

// Certificates made at test time: a root, a server certificate for 127.0.0.1 issued by it, and
// one issued by another root that the clients do not trust.
class ClientTestCertificates
{
public:
    static const ClientTestCertificates& get()
    {
        static ClientTestCertificates certs;
        return certs;
    }
    std::string path(const std::string& name) const { return tool.path(name); }
    std::string pem(const std::string& name) const { return tool.read(name + ".pem"); }

private:
    ClientTestCertificates()
    {
        for (const char* root : {"ca", "otherca"})
            tool.run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path(std::string(root) + ".key"),
                      "-out", path(std::string(root) + ".pem"), "-subj", "/CN=Test Root", "-days", "2"});
        tool.run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path("server.key")});
        tool.write("local.ext", "subjectAltName=IP:127.0.0.1\n");
        tool.run({"req", "-new", "-key", path("server.key"), "-subj", "/CN=127.0.0.1", "-out", path("server.csr")});
        int serial = 0;
        for (const char* root : {"ca", "otherca"})
            tool.run({"x509", "-req", "-in", path("server.csr"), "-CA", path(std::string(root) + ".pem"), "-CAkey",
                      path(std::string(root) + ".key"), "-set_serial", std::to_string(++serial), "-days", "2",
                      "-extfile", path("local.ext"), "-out", path(std::string("server-") + root + ".pem")});
    }

    OpenSSLTool tool;
};

#endif
