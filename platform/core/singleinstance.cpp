#include "platform/core/singleinstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace
{
// How long a connected copy may take to send its link.
constexpr int linkWaitMs = 2000;

[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_un socketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        fail("Unable to use socket " + path);
    }
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

// Writes all of the bytes; false on an error.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
}

std::unique_ptr<platform::SingleInstance> platform::SingleInstance::acquire(const std::string& folder,
                                                                             const std::string& name,
                                                                             LinkHandler onLink)
{
    const std::string lockPath = folder + "/" + name + ".lock";
    const std::string socketPath = folder + "/" + name + ".sock";
    const sockaddr_un address = socketAddress(socketPath);
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        fail("Unable to open lock file " + lockPath);
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lockFd);
        if (error == EWOULDBLOCK)
            return nullptr;
        errno = error;
        fail("Unable to lock " + lockPath);
    }
    // The lock is ours: a socket left there belongs to a copy that has ended.
    unlink(socketPath.c_str());
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (listenFd < 0 || stopFd < 0 || bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(listenFd, 8) != 0) {
        const int error = errno;
        for (int fd : {listenFd, stopFd, lockFd})
            if (fd >= 0)
                close(fd);
        errno = error;
        fail("Unable to listen on " + socketPath);
    }
    return std::unique_ptr<SingleInstance>(new SingleInstance(lockFd, listenFd, stopFd, socketPath, std::move(onLink)));
}

platform::SingleInstance::SingleInstance(int lockFd_, int listenFd_, int stopFd_, std::string socketPath_,
                                         LinkHandler onLink_)
    : lockFd(lockFd_), listenFd(listenFd_), stopFd(stopFd_), socketPath(std::move(socketPath_)),
      onLink(std::move(onLink_))
{
    listener = std::thread([this] { _listen(); });
}

platform::SingleInstance::~SingleInstance()
{
    const uint64_t one = 1;
    if (write(stopFd, &one, sizeof one) < 0) {
        // An eventfd write fails only when its counter is full, which never happens here.
    }
    listener.join();
    unlink(socketPath.c_str());
    close(listenFd);
    close(stopFd);
    close(lockFd);
}

void platform::SingleInstance::_listen()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (peerIsThisUser(connection))
            _serve(connection);
        close(connection);
    }
}

void platform::SingleInstance::_serve(int connection)
{
    std::string link;
    char buffer[512];
    while (link.size() < maxLinkLength) {
        pollfd fds[2] = {{connection, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(fds, 2, linkWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents)
            return; // a copy that sends nothing in time, or the end of this one
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return;
        if (n == 0)
            break;
        link.append(buffer, static_cast<size_t>(n));
    }
    if (link.size() > maxLinkLength)
        link.resize(maxLinkLength);
    onLink(link);
}

bool platform::SingleInstance::handOver(const std::string& folder, const std::string& name, const std::string& link)
{
    const sockaddr_un address = socketAddress(folder + "/" + name + ".sock");
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const std::string sent = link.substr(0, maxLinkLength);
    const bool done = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      peerIsThisUser(fd) && writeAll(fd, sent.data(), sent.size()) && shutdown(fd, SHUT_WR) == 0;
    close(fd);
    return done;
}
