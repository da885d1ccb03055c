#include "plib/plisteningsocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ppoll.h"
#include "plib/pposix.h"

namespace
{
// The folder of a path must be a folder of this user that nobody else may enter; an errno when not.
int checkPrivateFolder(const char* path)
{
    const char* slash = strrchr(path, '/');
    PString folder = slash ? PString(path, slash == path ? 1 : static_cast<int>(slash - path)) : PString(".");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return EACCES;
    return 0;
}

bool peerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    if (cred.uid == geteuid())
        return true;
    PLog("Accept socket: peer user %u refused", static_cast<unsigned>(cred.uid));
    return false;
}
}

template <class Socket>
_PListeningSocket<Socket>::_PListeningSocket()
{
    createVizu(vizuRead, vizuWrite);
}

template <class Socket>
_PListeningSocket<Socket>::~_PListeningSocket()
{
    ::close(vizuRead);
    ::close(vizuWrite);
}

template <class Socket>
void _PListeningSocket<Socket>::listen(int backlog)
{
    if (::listen(this->sock, backlog) != 0)
        throw PSystemError("socket listen failed", errno);
}

template <class Socket>
void _PListeningSocket<Socket>::stop()
{
    if (this->sock < 0)
        return;
    const char zero = 0;
    // The vizu is never full: one byte per stop of an open socket.
    (void)!::write(vizuWrite, &zero, 1);
    this->close();
}

template <class Socket>
int _PListeningSocket<Socket>::_waitAcceptable()
{
    const int fd = this->sock;
    pollfd fds[2] = {{vizuRead, POLLIN, 0}, {fd, POLLIN, 0}};
    if (pollRestarting(fds, 2, -1) < 0)
        throw PSystemError("socket accept failed", errno);
    // A stop wins over a connection that arrived at the same time: the socket is being closed.
    if (fds[0].revents != 0 || !(fds[1].revents & POLLIN))
        throw PSystemError("socket accept closed", 0);
    return fd;
}

template class _PListeningSocket<PBaseSocket>;
template class _PListeningSocket<PUnixSocket>;

void PListeningSocket::accept(PAcceptedSocket& out)
{
    for (;;) {
        const int fd = _waitAcceptable();
        out.addr = sockaddr_storage{};
        socklen_t len = sizeof(sockaddr_in);
        int accepted = accept4(fd, reinterpret_cast<sockaddr*>(&out.addr), &len, SOCK_CLOEXEC);
        if (accepted >= 0) {
            out.sock = accepted;
            return;
        }
        const int err = errno;
        if (err != ECONNABORTED && err != ECONNRESET)
            throw PSystemError("socket accept failed", err);
        PLog("Accept socket: errno =%d, retry", err);
    }
}

void PUnixListeningSocket::bind(const char* path)
{
    const char* failText = "Unable to bind Unix socket";
    socklen_t len = _fillUnixAddress(path, failText);
    if (int err = checkPrivateFolder(path))
        throw PSystemError(failText, err);
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path);
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&addr), len) != 0)
        throw PSystemError(failText, errno);
}

void PUnixListeningSocket::accept(PAcceptedSocket& out)
{
    for (;;) {
        const int fd = _waitAcceptable();
        out.addr = sockaddr_storage{};
        socklen_t len = sizeof out.addr;
        int accepted = accept4(fd, reinterpret_cast<sockaddr*>(&out.addr), &len, SOCK_CLOEXEC);
        if (accepted < 0)
            throw PSystemError("socket accept failed", errno);
        if (peerIsSameUser(accepted)) {
            out.sock = accepted;
            return;
        }
        ::close(accepted);
    }
}
