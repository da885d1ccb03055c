#include "plib/psocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/un.h>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ppoll.h"

void PSocketStartup()
{
}

void PSocketCleanup()
{
}

namespace
{
// The first IPv4 address of a host name; false when the lookup finds none.
bool lookupIPv4(const char* name, uint32_t& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

bool setIntOption(int fd, int level, int option)
{
    int on = 1;
    return setsockopt(fd, level, option, &on, sizeof on) == 0;
}
}

_PSocket::_PSocket(int family)
{
    sock = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        throw PSystemError("Unable to create socket", errno);
}

_PSocket::_PSocket(const PAcceptedSocket& accepted) : addr(accepted.addr), sock(accepted.sock)
{
}

_PSocket::~_PSocket()
{
    if (sock >= 0)
        ::close(sock);
}

void _PSocket::close()
{
    if (sock < 0)
        return;
    shutdown(sock, SHUT_RDWR);
    ::close(sock);
    sock = -1;
}

int _PSocket::releaseSocket()
{
    int fd = sock;
    sock = -1;
    return fd;
}

void _PSocket::setBlocking(int fd, bool blocking)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0)
        throw PSystemError("Unable to set socket mode", errno);
}

void _PSocket::_connectAddress(socklen_t len)
{
    // A blocking connect interrupted by a signal goes on in the kernel; calling it again waits
    // for the same attempt to finish.
    while (::connect(sock, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        if (errno != EINTR)
            throw PSystemError("Unable to connect", errno);
    }
}

PBaseSocket::PBaseSocket() : _PSocket(AF_INET)
{
}

socklen_t PBaseSocket::_fillAddress(const char* host, int port)
{
    uint32_t address = resolve(host);
    addr = sockaddr_storage{};
    sockaddr_in& in = reinterpret_cast<sockaddr_in&>(addr);
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(port));
    in.sin_addr.s_addr = address;
    return sizeof(sockaddr_in);
}

void PBaseSocket::connect(const char* host, int port)
{
    _connectAddress(_fillAddress(host, port));
}

bool PBaseSocket::connectTimeout(const char* host, int port, int ms)
{
    if (ms == 0) {
        connect(host, port);
        return true;
    }
    socklen_t len = _fillAddress(host, port);
    setBlocking(sock, false);
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            throw PSystemError("Unable to connect", errno);
        pollfd pfd = {sock, POLLOUT, 0};
        int n = pollRestarting(&pfd, 1, ms);
        if (n < 0)
            throw PSystemError("Error in ::select()", errno);
        if (n == 0)
            return false;
        // Writable also means the attempt failed; the socket's pending error tells which.
        int err = 0;
        socklen_t errLen = sizeof err;
        if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0)
            err = errno;
        if (err != 0)
            throw PSystemError("Unable to connect", err);
    }
    setBlocking(sock, true);
    return true;
}

void PBaseSocket::bind(int port)
{
    addr = sockaddr_storage{};
    sockaddr_in& in = reinterpret_cast<sockaddr_in&>(addr);
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(port));
    in.sin_addr.s_addr = htonl(INADDR_ANY);
    // A server restarted on its port must not wait for the old connections' TIME_WAIT to pass;
    // two live listeners on one port are still refused.
    setIntOption(sock, SOL_SOCKET, SO_REUSEADDR);
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof(sockaddr_in)) != 0)
        throw PSystemError("Unable to bind socket", errno);
}

bool PBaseSocket::setKeepAlive()
{
    return setIntOption(sock, SOL_SOCKET, SO_KEEPALIVE);
}

bool PBaseSocket::setNoDelay()
{
    return setIntOption(sock, IPPROTO_TCP, TCP_NODELAY);
}

bool PBaseSocket::setBuffer(int fd, int size, int side)
{
    const int option = side ? SO_SNDBUF : SO_RCVBUF;
    const char* name = side ? "send" : "recv";
    int rc = setsockopt(fd, SOL_SOCKET, option, &size, sizeof size);
    if (rc != 0) {
        PLog("PBaseSocket::setBuffer(%s) error %d, tried to set %d", name, rc, size);
        return false;
    }
    int value = 0;
    socklen_t len = sizeof value;
    rc = getsockopt(fd, SOL_SOCKET, option, &value, &len);
    // Linux reports twice the size asked for (the kernel's bookkeeping share); that is the size set.
    if (rc != 0 || (value != size && static_cast<int64_t>(value) != 2 * static_cast<int64_t>(size))) {
        PLog("PBaseSocket::setBuffer(%s) getsockopt error %d, tried to set %d, result %d", name, rc, size, value);
        return false;
    }
    return true;
}

size_t PBaseSocket::send(const void* data, size_t len)
{
    for (;;) {
        ssize_t n = ::send(sock, data, len, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            throw PSystemError("Error writing to socket", errno);
    }
}

void PBaseSocket::sendAll(const void* data, size_t len)
{
    const char* p = static_cast<const char*>(data);
    for (size_t done = 0; done < len;)
        done += send(p + done, len - done);
}

size_t PBaseSocket::recv(void* buf, size_t size)
{
    for (;;) {
        ssize_t n = ::recv(sock, buf, size, 0);
        if (n > 0)
            return static_cast<size_t>(n);
        if (n == 0)
            throw PSystemError("Socket: connection closed", 0);
        if (errno != EINTR)
            throw PSystemError("Error reading from socket", errno);
    }
}

size_t PBaseSocket::recvTimeout(void* buf, size_t size, int ms)
{
    pollfd pfd = {sock, POLLIN, 0};
    int n = pollRestarting(&pfd, 1, ms);
    if (n < 0)
        throw PSystemError("Error in ::select()", errno);
    if (n == 0)
        return 0;
    return recv(buf, size);
}

void PBaseSocket::recvAll(void* buf, size_t size)
{
    char* p = static_cast<char*>(buf);
    for (size_t done = 0; done < size;)
        done += recv(p + done, size - done);
}

uint32_t PBaseSocket::resolve(const char* host)
{
    if (!host || !*host)
        return htonl(INADDR_LOOPBACK);
    if (strspn(host, "0123456789.") == strlen(host)) {
        in_addr_t address = inet_addr(host);
        if (address == INADDR_NONE)
            throw PSystemError("invalid IP address", "inet_addr() failed");
        return address;
    }
    uint32_t address = 0;
    if (!lookupIPv4(host, address))
        throw PHostNameError("Host name not found", "gethostbyname() failed");
    return address;
}

PString PBaseSocket::addressToText(uint32_t address)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    PString text;
    text.appendUint(b[0]).appendChar('.').appendUint(b[1]).appendChar('.').appendUint(b[2]).appendChar('.').appendUint(b[3]);
    return text;
}

PString PBaseSocket::resolveToText(const char* host)
{
    return addressToText(resolve(host));
}

int PBaseSocket::portOf(const sockaddr_storage& address)
{
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

PString PBaseSocket::peerAddressText(const PAcceptedSocket& accepted)
{
    if (accepted.addr.ss_family == AF_UNIX) {
        const sockaddr_un& un = reinterpret_cast<const sockaddr_un&>(accepted.addr);
        return PString(un.sun_path, static_cast<int>(strnlen(un.sun_path, sizeof un.sun_path)));
    }
    return addressToText(reinterpret_cast<const sockaddr_in&>(accepted.addr).sin_addr.s_addr);
}

bool PBaseSocket::isLocalPeer(const PAcceptedSocket& accepted)
{
    return accepted.addr.ss_family == AF_UNIX || peerAddressText(accepted) == "127.0.0.1";
}

void PBaseSocket::localHostAddress(PString& out)
{
    out.clear();
    char name[256 + 1] = {};
    uint32_t address = 0;
    if (gethostname(name, 256) == 0 && lookupIPv4(name, address))
        out = addressToText(address);
}

PUnixSocket::PUnixSocket() : _PSocket(AF_UNIX)
{
}

socklen_t PUnixSocket::_fillUnixAddress(const char* path, const char* failText)
{
    size_t len = strlen(path);
    // An empty path would ask the system for an automatic abstract name.
    if (len == 0)
        throw PSystemError(failText, EINVAL);
    if (len > maxPathLength)
        throw PSystemError(failText, ENAMETOOLONG);
    addr = sockaddr_storage{};
    sockaddr_un& un = reinterpret_cast<sockaddr_un&>(addr);
    un.sun_family = AF_UNIX;
    memcpy(un.sun_path, path, len);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + len);
}

void PUnixSocket::connect(const char* path)
{
    _connectAddress(_fillUnixAddress(path, "Unable to connect"));
}
