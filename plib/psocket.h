#ifndef plib_psocket_h_included
#define plib_psocket_h_included

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

#include "plib/pstring.h"

// Process-wide socket set-up and clean-up; nothing is needed on this platform.
void PSocketStartup();
void PSocketCleanup();

// What an accept hands over: the new descriptor (owned by whoever takes the record) and the
// peer's address as the system returned it (IPv4 or unix).
struct PAcceptedSocket
{
    int sock = -1;
    sockaddr_storage addr{};
};

// A stream socket descriptor with the address of its last connect or bind. Closes the descriptor
// when destroyed unless it was handed over with releaseSocket(). Every failure raises PSystemError.
class _PSocket
{
public:
    ~_PSocket();
    _PSocket(const _PSocket&) = delete;
    _PSocket& operator=(const _PSocket&) = delete;

    // Shuts both directions down and closes; nothing when already closed.
    void close();
    int getSocket() const { return sock; }
    // Hands the descriptor over (to a poller or a new-socket record): this object forgets it.
    int releaseSocket();
    const sockaddr_storage& getAddress() const { return addr; }

    // "Unable to set socket mode" when the system refuses.
    static void setBlocking(int fd, bool blocking);

protected:
    // A new close-on-exec stream socket of the family; "Unable to create socket".
    explicit _PSocket(int family);
    explicit _PSocket(const PAcceptedSocket& accepted);

    // Connects to the address area (len bytes of it), repeating after EINTR; "Unable to connect".
    void _connectAddress(socklen_t len);

    sockaddr_storage addr{};
    int sock = -1;
};

// IPv4 TCP socket with blocking calls. SIGPIPE is never raised: every send passes MSG_NOSIGNAL.
class PBaseSocket : public _PSocket
{
public:
    PBaseSocket();
    explicit PBaseSocket(const PAcceptedSocket& accepted) : _PSocket(accepted) {}

    void connect(const char* host, int port);
    // ms 0 is a plain connect. False when the time runs out (the socket stays non-blocking and the
    // caller closes it); a refused or unreachable peer raises "Unable to connect".
    bool connectTimeout(const char* host, int port, int ms);
    // On every interface; port 0 lets the system choose.
    void bind(int port);

    bool setKeepAlive();
    bool setNoDelay();
    // side 0 is the receive buffer, any other the send buffer. Never raises: a refused or altered
    // size is logged and gives false.
    static bool setBuffer(int fd, int size, int side);
    bool setSendBuffer(int size) { return setBuffer(sock, size, 1); }
    bool setRecvBuffer(int size) { return setBuffer(sock, size, 0); }
    // The send side, then the receive side only when the send side succeeded.
    bool setBuffers(int size) { return setSendBuffer(size) && setRecvBuffer(size); }

    // What the system took in one send.
    size_t send(const void* data, size_t len);
    void sendAll(const void* data, size_t len);
    // At least one byte; the peer's end of stream raises "Socket: connection closed".
    size_t recv(void* buf, size_t size);
    // 0 when nothing arrived within ms; else as recv.
    size_t recvTimeout(void* buf, size_t size, int ms);
    void recvAll(void* buf, size_t size);

    // IPv4 address in network order. Null or "" is 127.0.0.1; digits and dots are a dotted
    // address ("invalid IP address"); anything else is looked up (PHostNameError "Host name not found").
    static uint32_t resolve(const char* host);
    static PString addressToText(uint32_t address);
    static PString resolveToText(const char* host);
    // Host order.
    static int portOf(const sockaddr_storage& address);
    // The unix path of a unix peer, else its dotted IPv4 address.
    static PString peerAddressText(const PAcceptedSocket& accepted);
    static bool isLocalPeer(const PAcceptedSocket& accepted);
    // The first IPv4 address of the local host name; empty when there is none.
    static void localHostAddress(PString& out);

private:
    socklen_t _fillAddress(const char* host, int port);
};

// Unix stream socket. Paths longer than maxPathLength are refused with ENAMETOOLONG.
class PUnixSocket : public _PSocket
{
public:
    enum
    {
        maxPathLength = 103
    };

    PUnixSocket();
    explicit PUnixSocket(const PAcceptedSocket& accepted) : _PSocket(accepted) {}

    void connect(const char* path);

protected:
    // Puts the path into the address area; failText names the call for a path that does not fit.
    socklen_t _fillUnixAddress(const char* path, const char* failText);
};

#endif
