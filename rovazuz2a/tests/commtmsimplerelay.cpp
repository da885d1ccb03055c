#include "rovazuz2a/tests/commtmsimplerelay.h"

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "plib/perror.h"

SplitRelay::SplitRelay(int firstPort_, int laterPort_) : firstPort(firstPort_), laterPort(laterPort_)
{
    if (pipe2(wake, O_CLOEXEC) != 0)
        throw PSystemError("SplitRelay", errno);
    thread = std::thread([this] { _run(); });
}

SplitRelay::~SplitRelay()
{
    stopping = true;
    const char byte = 1;
    (void)!write(wake[1], &byte, 1);
    thread.join();
    for (const Pair& p : pairs) {
        close(p.client);
        close(p.server);
    }
    close(wake[0]);
    close(wake[1]);
}

void SplitRelay::freezeFirst()
{
    frozen = true;
    const char byte = 0;
    (void)!write(wake[1], &byte, 1);
}

void SplitRelay::_run()
{
    while (!stopping) {
        std::vector<pollfd> fds = {{listener.fd(), POLLIN, 0}, {wake[0], POLLIN, 0}};
        std::vector<size_t> polled;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].first && frozen)
                continue;
            fds.push_back({pairs[i].client, POLLIN, 0});
            fds.push_back({pairs[i].server, POLLIN, 0});
            polled.push_back(i);
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[1].revents) {
            char byte;
            (void)!read(wake[0], &byte, 1);
        }
        std::vector<size_t> ended;
        for (size_t k = 0; k < polled.size(); ++k) {
            const Pair& p = pairs[polled[k]];
            const bool fromClient = fds[2 + 2 * k].revents != 0;
            const bool fromServer = fds[3 + 2 * k].revents != 0;
            if ((fromClient && !_carry(p.client, p.server)) || (fromServer && !_carry(p.server, p.client)))
                ended.push_back(polled[k]);
        }
        for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
            close(pairs[*it].client);
            close(pairs[*it].server);
            pairs.erase(pairs.begin() + static_cast<long>(*it));
        }
        if (fds[0].revents)
            _accept();
    }
}

void SplitRelay::_accept()
{
    const int client = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    const bool first = !firstTaken;
    firstTaken = true;
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(first ? firstPort : laterPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(client);
        if (server >= 0)
            close(server);
        return;
    }
    pairs.push_back({client, server, first});
}

bool SplitRelay::_carry(int from, int to)
{
    char buffer[16384];
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}
