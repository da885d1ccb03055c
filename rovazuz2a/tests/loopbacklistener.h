#ifndef rovazuz2a_tests_loopbacklistener_h_included
#define rovazuz2a_tests_loopbacklistener_h_included

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "plib/perror.h"

// A TCP socket listening on 127.0.0.1 at a port the system chose; nothing is accepted unless the
// owner does it, so a client's connect succeeds and then hears nothing.
class LoopbackListener
{
public:
    explicit LoopbackListener(int backlog = 8)
    {
        sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(sock, backlog) != 0 ||
            getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw PSystemError("LoopbackListener", errno);
        boundPort = ntohs(addr.sin_port);
    }
    ~LoopbackListener()
    {
        if (sock >= 0)
            close(sock);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int fd() const { return sock; }
    int port() const { return boundPort; }
    std::string address() const { return "127.0.0.1:" + std::to_string(boundPort); }

private:
    int sock = -1;
    int boundPort = 0;
};

// A port on 127.0.0.1 where nobody listens: a connect there is refused.
inline int refusedLoopbackPort()
{
    // The port stays free once its only socket is gone.
    LoopbackListener taken;
    return taken.port();
}

#endif
