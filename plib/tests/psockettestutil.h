#ifndef plib_tests_psockettestutil_h_included
#define plib_tests_psockettestutil_h_included

#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/plisteningsocket.h"
#include "plib/tests/pipctestutil.h"

// The text of the system error errNo as a PSystemError with message would show it.
inline std::string systemErrorText(const char* message, int errNo)
{
    PString text;
    PSystemError::errnoText(text, errNo);
    return std::string(message) + ": " + text.c_str();
}

// The local port the system gave a bound socket.
inline int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t len = sizeof address;
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len), 0);
    return ntohs(address.sin_port);
}

// A listener on a loopback port that the system chose.
struct LoopbackListener
{
    explicit LoopbackListener(int backlog = 8)
    {
        listener.bind(0);
        listener.listen(backlog);
        port = boundPort(listener.getSocket());
    }

    PListeningSocket listener;
    int port = 0;
};

// A TCP connection over loopback: the client and the accepted server side.
struct LoopbackPair
{
    LoopbackPair()
    {
        client.connect("127.0.0.1", server.port);
        server.listener.accept(accepted);
        peer = std::make_unique<PBaseSocket>(accepted);
    }

    LoopbackListener server;
    PBaseSocket client;
    PAcceptedSocket accepted;
    std::unique_ptr<PBaseSocket> peer;
};

#endif
