// The client instance against the library's own server instance and against Debian's Python
// HTTP server; the application messages of an instance.
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "commextlib/tests/commexthttptest.h"
#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/commhttprequest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
std::atomic<int> liveServerConnections{0};

// Answers each request on the application thread with its method, path and body.
class EchoServerConnection : public CommExtHttpServerConnection
{
public:
    explicit EchoServerConnection(TestDispatcher& dispatcher_) : dispatcher(dispatcher_) { ++liveServerConnections; }
    ~EchoServerConnection() override { --liveServerConnections; }

    void processMessage() override
    {
        EXPECT_EQ(std::this_thread::get_id(), dispatcher.thread);
        std::string echoed = std::string(request.method.c_str()) + " " + request.url.path.c_str() + " " +
                             std::string(reinterpret_cast<const char*>(body.ptr()), body.size());
        CommHttpServerResponse response;
        response.addHeader("Content-Length", std::to_string(echoed.size()).c_str());
        PString head;
        response.compose(head);
        std::string bytes = std::string(head.c_str()) + echoed;
        std::memcpy(requestBlock.alloc(bytes.size()), bytes.data(), bytes.size());
        mgr->postToThread(*this);
    }

private:
    TestDispatcher& dispatcher;
};

class EchoFactory : public CommExtHttpServerConnectionFactory
{
public:
    explicit EchoFactory(TestDispatcher& dispatcher_) : dispatcher(dispatcher_) {}
    CommExtHttpServerConnection* createConnection() override { return new EchoServerConnection(dispatcher); }

private:
    TestDispatcher& dispatcher;
};

std::string composeGet(int port, const char* path)
{
    CommHttpRequest request;
    request.setUrl(("http://127.0.0.1:" + std::to_string(port) + path).c_str());
    PString out;
    request.composeGet11(out);
    return out.c_str();
}

std::string composePost(int port, const char* path, const std::string& body)
{
    CommHttpRequest request;
    request.setUrl(("http://127.0.0.1:" + std::to_string(port) + path).c_str());
    PString out;
    request.composePost11(out, static_cast<uint32_t>(body.size()), "text/plain");
    return out.c_str() + body;
}

class OwnServer : public testing::Test
{
protected:
    TestDispatcher dispatcher;
    EchoFactory factory{dispatcher};
    CommExtHttpServerInstance server{dispatcher, factory};
    CommExtHttpClientInstance client{dispatcher};
    int port = server.listen(0);
    std::vector<CommExtHttpInstance*> both{&client, &server};

    void SetUp() override { server.start(); }
};

TEST_F(OwnServer, GetThenPostOnOneConnection)
{
    CommLogCapture log;
    RecordingConnection conn(dispatcher);
    conn.request = composeGet(port, "/index?x=1");
    conn.onMessage = [&] {
        if (conn.messages == 1)
            conn.send(composePost(port, "/form", "a=1&b=2"));
    };
    client.addConnection(conn);
    client.connect(conn, ("127.0.0.1:" + std::to_string(port)).c_str());
    ASSERT_TRUE(dispatcher.pump(both, [&] { return conn.messages == 2; })) << log.text();
    EXPECT_EQ(conn.statuses, (std::vector<int32_t>{200, 200}));
    EXPECT_EQ(conn.bodies, (std::vector<std::string>{"GET /index?x=1 ", "POST /form a=1&b=2"}));
    EXPECT_EQ(liveServerConnections.load(), 1);
    EXPECT_EQ(conn.events,
              (std::vector<std::string>{"connected", "written", "message", "written", "message"}));

    // The server deletes its connection after its close.
    client.forceDisconnect(conn);
    ASSERT_TRUE(dispatcher.pump(both, [&] { return conn.closings > 0 && liveServerConnections == 0; }));
    EXPECT_EQ(uint32_t(conn.closedCode), 0xFFFFFFFFu);
}

TEST_F(OwnServer, ManyConnectionsAtOnce)
{
    CommLogCapture log;
    std::vector<std::unique_ptr<RecordingConnection>> conns;
    for (int i = 0; i < 40; ++i) {
        conns.push_back(std::make_unique<RecordingConnection>(dispatcher));
        conns.back()->request = composeGet(port, ("/n" + std::to_string(i)).c_str());
        client.addConnection(*conns.back());
        client.connect(*conns.back(), ("127.0.0.1:" + std::to_string(port)).c_str());
    }
    ASSERT_TRUE(dispatcher.pump(both, [&] {
        for (auto& c : conns)
            if (c->messages == 0)
                return false;
        return true;
    })) << log.text();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(conns[i]->bodies, std::vector<std::string>{"GET /n" + std::to_string(i) + " "});
    EXPECT_EQ(liveServerConnections.load(), 40);
}

TEST(ServerInstanceLifetime, DestroyingAServerInstanceDeletesItsConnections)
{
    TestDispatcher dispatcher;
    EchoFactory factory(dispatcher);
    CommExtHttpClientInstance client(dispatcher);
    RecordingConnection conn(dispatcher);
    {
        CommExtHttpServerInstance server(dispatcher, factory);
        const int port = server.listen(0);
        server.start();
        conn.request = composeGet(port, "/");
        client.addConnection(conn);
        client.connect(conn, ("127.0.0.1:" + std::to_string(port)).c_str());
        ASSERT_TRUE(dispatcher.pump({&client, &server}, [&] { return conn.messages == 1; }));
        EXPECT_EQ(liveServerConnections.load(), 1);
    }
    EXPECT_EQ(liveServerConnections.load(), 0);
}

TEST(ClientInstanceLifetime, DestroyingAClientInstanceLeavesItsConnections)
{
    TestDispatcher dispatcher;
    LoopbackListener listener;
    RecordingConnection conn(dispatcher);
    {
        CommExtHttpClientInstance client(dispatcher);
        client.addConnection(conn);
        client.connect(conn, listener.address().c_str());
        ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.events.size() == 1; }));
    }
    EXPECT_EQ(conn.getConnId(), 0u);
    EXPECT_EQ(conn.mgr, nullptr);
    EXPECT_EQ(conn.thread, -1);
    // The instance's threads have ended: the socket they held is closed.
    const int accepted = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    char c;
    EXPECT_EQ(recv(accepted, &c, 1, 0), 0);
    close(accepted);
}

TEST(InstanceMessages, OnlyMessagesOfItsTypeAreTaken)
{
    CommLogCapture log;
    TestDispatcher dispatcher;
    CommExtHttpClientInstance client(dispatcher);
    RecordingConnection conn(dispatcher);
    const uint32_t id = client.addConnection(conn);

    _CommMsg serverType(CommExtHttpInstance::serverMsgType, 6);
    serverType.recvId = id;
    EXPECT_FALSE(client.processMessage(serverType));

    _CommMsg unknownId(CommExtHttpInstance::clientMsgType, 6);
    unknownId.recvId = id;
    unknownId.sendId = 7;
    EXPECT_TRUE(client.processMessage(unknownId));
    EXPECT_TRUE(log.has("Unknown msgId CommExtHttpConnection::_safeProcessMessageFromThread( 07 )")) << log.text();

    _CommMsg unknownConn(CommExtHttpInstance::clientMsgType, 6);
    unknownConn.recvId = id + 1;
    unknownConn.sendId = 2;
    EXPECT_TRUE(client.processMessage(unknownConn));
    char line[128];
    std::snprintf(line, sizeof line, "CommExtHttpInstance::_processMessage: message 2 to connId %08X: connection not found",
                  id + 1);
    EXPECT_TRUE(log.has(line)) << log.text();
    EXPECT_TRUE(conn.events.empty());
}

TEST(InstanceMessages, ExceptionInOneCallbackIsLoggedAndTheNextMessageRuns)
{
    CommLogCapture log;
    TestDispatcher dispatcher;
    CommExtHttpClientInstance client(dispatcher);
    struct Throwing : RecordingConnection
    {
        using RecordingConnection::RecordingConnection;
        void connected() override { throw PInternalError("boom"); }
    } conn(dispatcher);
    const uint32_t id = client.addConnection(conn);
    _CommMsg connected(CommExtHttpInstance::clientMsgType, 6);
    connected.recvId = id;
    connected.sendId = CommExtHttpInstance::msgConnected;
    EXPECT_TRUE(client.processMessage(connected));
    EXPECT_TRUE(log.has("PError caught/ignored in CommExtHttpConnection::_safeProcessMessageFromThread( 00 ): boom"))
        << log.text();
    _CommMsg closed(CommExtHttpInstance::clientMsgType, 6);
    closed.recvId = id;
    closed.sendId = CommExtHttpInstance::msgClosed;
    closed.body.composeINT32(5).composeString("gone");
    EXPECT_TRUE(client.processMessage(closed));
    EXPECT_EQ(conn.closedCode, 5);
    EXPECT_EQ(conn.closedText, "gone");
}

// Debian's Python HTTP server on 127.0.0.1, serving one file from a private folder.
class PythonHttpServer
{
public:
    explicit PythonHttpServer(const std::string& folder)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                  folder.c_str(), "0", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // "Serving HTTP on 127.0.0.1 port N (...) ..." once it listens; the pipe stays open while
        // the server runs.
        output = out[0];
        std::string text;
        pollfd p{out[0], POLLIN, 0};
        while (text.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        const size_t at = text.find(" port ");
        if (at != std::string::npos)
            port = std::stoi(text.substr(at + 6));
    }
    ~PythonHttpServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    int output = -1;
    pid_t pid = -1;
    int port = 0;
};

TEST(PythonServer, GetsAFileFromPythonsHttpServer)
{
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    LogTestDir folder;
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += "line " + std::to_string(i) + "\n";
    std::ofstream(folder.path("file.txt"), std::ios::binary) << content;
    PythonHttpServer python(folder.path(""));
    ASSERT_NE(python.port, 0);

    TestDispatcher dispatcher;
    CommExtHttpClientInstance client(dispatcher);
    RecordingConnection conn(dispatcher);
    conn.request = composeGet(python.port, "/file.txt");
    client.addConnection(conn);
    client.connect(conn, ("127.0.0.1:" + std::to_string(python.port)).c_str());
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.closings > 0; }));
    ASSERT_EQ(conn.messages, 1);
    EXPECT_EQ(conn.statuses[0], 200);
    EXPECT_EQ(conn.bodies[0], content);
    EXPECT_STREQ(conn.response.getHeader("Content-Length"), std::to_string(content.size()).c_str());
    EXPECT_EQ(conn.closedCode, 0);
}
}
