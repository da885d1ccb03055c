#ifndef commextlib_tests_commexthttptest_h_included
#define commextlib_tests_commexthttptest_h_included

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "commextlib/_commexthttp.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/tests/loopbacklistener.h"

// The application side of the instances: their events arrive in this interface's queue, and the
// test thread, acting as the dispatcher, hands them to the instances.
class TestDispatcher : public _CommClientOnlyInterface
{
public:
    void _post(_CommMsg&) override { ADD_FAILURE() << "unexpected post to the routing table"; }
    uint32_t _postTimer(_CommMsg&, int) override
    {
        ADD_FAILURE() << "unexpected timer";
        return 0;
    }
    void postToApplication(_CommMsg& msg) override { queue.push(msg); }

    // Offers every message to the instances in turn until done() holds; false when limitMs passed.
    bool pump(const std::vector<CommExtHttpInstance*>& instances, const std::function<bool()>& done,
              int limitMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return false;
            _CommMsg msg;
            if (queue.waitPop(msg, static_cast<int>(left)) != 0)
                continue;
            bool taken = false;
            for (CommExtHttpInstance* instance : instances)
                taken = taken || instance->_processMessage(msg);
            if (!taken)
                ADD_FAILURE() << "message of type " << int(msg.type) << " taken by no instance";
        }
        return true;
    }

    const std::thread::id thread = std::this_thread::get_id();
    CommMsgQueue queue;
};

// A client connection that writes down every event, checks that it runs on the dispatcher's
// thread, and sends its request once connected.
class RecordingConnection : public CommExtHttpClientConnection
{
public:
    explicit RecordingConnection(TestDispatcher& dispatcher_) : dispatcher(dispatcher_) {}

    void send(const std::string& bytes)
    {
        std::memcpy(requestBlock.alloc(bytes.size()), bytes.data(), bytes.size());
        requestState = requestPosted;
        mgr->postToThread(*this);
    }

    void connected() override
    {
        _onDispatcher();
        events.push_back("connected");
        if (!request.empty())
            send(request);
    }
    void written() override
    {
        _onDispatcher();
        events.push_back("written");
    }
    void processMessage() override
    {
        _onDispatcher();
        ++messages;
        statuses.push_back(response.getStatus());
        bodies.emplace_back(reinterpret_cast<const char*>(body.ptr()), body.size());
        events.push_back("message");
        if (onMessage)
            onMessage();
    }
    void closed(int32_t errCode, const char* errText) override
    {
        _onDispatcher();
        ++closings;
        closedCode = errCode;
        closedText = errText;
        events.push_back("closed");
    }

    std::string request;
    std::function<void()> onMessage;
    std::vector<std::string> events;
    std::vector<int32_t> statuses;
    std::vector<std::string> bodies;
    int messages = 0;
    int closings = 0;
    int32_t closedCode = 0;
    std::string closedText;

private:
    void _onDispatcher() { EXPECT_EQ(std::this_thread::get_id(), dispatcher.thread); }

    TestDispatcher& dispatcher;
};

// A server that plays a script on the first connection it accepts: read a request, send exact
// bytes, close, or wait until the client closes.
class ScriptedServer
{
public:
    struct Step
    {
        enum Kind
        {
            readRequest,
            send,
            waitForClose,
        } kind;
        std::string bytes;
    };

    explicit ScriptedServer(std::vector<Step> steps_) : steps(std::move(steps_)), worker([this] { _play(); }) {}
    ~ScriptedServer()
    {
        // Unblocks an accept that never came.
        shutdown(listener.fd(), SHUT_RDWR);
        worker.join();
    }

    std::string address() const { return listener.address(); }

    std::vector<std::string> requests; // each request head and body as received

private:
    void _play()
    {
        const int conn = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            return;
        std::string pending;
        for (const Step& step : steps) {
            if (step.kind == Step::send) {
                EXPECT_EQ(::send(conn, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL), ssize_t(step.bytes.size()));
            } else if (step.kind == Step::readRequest) {
                requests.push_back(_readRequest(conn, pending));
            } else {
                char c;
                while (::recv(conn, &c, 1, 0) > 0) {
                }
            }
        }
        ::close(conn);
    }

    static std::string _readRequest(int conn, std::string& pending)
    {
        size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!_more(conn, pending))
                return pending;
        }
        size_t length = 0;
        const size_t at = pending.find("Content-Length: ");
        if (at != std::string::npos && at < headEnd)
            length = std::stoul(pending.substr(at + 16));
        const size_t total = headEnd + 4 + length;
        while (pending.size() < total) {
            if (!_more(conn, pending))
                break;
        }
        std::string request = pending.substr(0, total);
        pending.erase(0, total);
        return request;
    }

    static bool _more(int conn, std::string& pending)
    {
        char buf[4096];
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        pending.append(buf, static_cast<size_t>(n));
        return true;
    }

    LoopbackListener listener;
    std::vector<Step> steps;
    std::thread worker;
};

#endif
