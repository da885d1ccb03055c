#include "rovazuz2a/_commtmsimplesocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ppoll.h"
#include "plib/psocket.h"
#include "rovazuz2a/_commtmsimple.h"
#include "rovazuz2a/commhttprequest.h"
#include "rovazuz2a/commhttpresponse.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr int proxyConnectCode = 5;
constexpr uint8_t familyPriority = 15;
} // namespace

// _CommSimpleOwner

void _CommSimpleOwner::post(uint16_t kind, CommMsgBody& body) const
{
    _CommMsg msg(0, familyPriority, body);
    msg.slot = kind;
    msg.channelId = channelId;
    queue.push(msg);
}

void _CommSimpleOwner::postFailure(int code) const
{
    CommMsgBody body;
    body.composeINT32(code).composeUINT32(0);
    post(CommSimpleThreadManagerBase::kindSocketFailure, body);
}

// _CommSimpleVCommunicator

size_t _CommSimpleVCommunicator::writeIncomplete(const uint8_t* data, size_t n)
{
    CommMsgBody body;
    body.composePBlock(data, n);
    _CommMsg msg(0, familyPriority, body);
    writerQueue.push(msg);
    return n;
}

size_t _CommSimpleVCommunicator::readIncomplete(uint8_t* buffer, size_t n)
{
    PASSERT(!parked);
    const size_t taken = _take(buffer, n);
    if (taken == 0) {
        parked = buffer;
        parkedSize = n;
    }
    return taken;
}

_CommCompletion _CommSimpleVCommunicator::asyncReadOk()
{
    if (!parked)
        return {0, 0};
    uint8_t* buffer = parked;
    const size_t n = parkedSize;
    parked = nullptr;
    return {readIncomplete(buffer, n), 0};
}

void _CommSimpleVCommunicator::append(const uint8_t* data, size_t n)
{
    if (n != 0)
        memcpy(received._realloc(n), data, n);
}

size_t _CommSimpleVCommunicator::_take(uint8_t* buffer, size_t n)
{
    PASSERT(offset <= received.size());
    const size_t count = std::min(n, unread());
    if (count == 0)
        return 0;
    memcpy(buffer, received.ptr() + offset, count);
    offset += count;
    if (offset > compactAfter) {
        const size_t rest = unread();
        memmove(received.ptr(), received.ptr() + offset, rest);
        received.cut(rest);
        offset = 0;
    }
    return count;
}

// _CommSimpleThreadWriter

_CommSimpleThreadWriter::_CommSimpleThreadWriter(_CommSimpleOwner owner_, PBaseSocket& socket_, const char* host_,
                                                 int port_, const char* proxyHost_, int proxyPort_)
    : owner(owner_), socket(socket_), host(host_), port(port_), proxyHost(proxyHost_), proxyPort(proxyPort_)
{
}

void _CommSimpleThreadWriter::run()
{
    PLog("SimpleWriter thread started");
    int code = 0;
    try {
        bool connected = false;
        if (!proxyHost.isEmpty()) {
            connected = _connectThroughProxy();
        }
        else {
            PLog("Connecting to %s:%d", host.c_str(), port);
            connected = _connect(host.c_str(), port);
            if (connected)
                PLog("Connected to %s:%d", host.c_str(), port);
        }
        if (connected) {
            CommMsgBody none;
            owner.post(CommSimpleThreadManagerBase::kindConnected, none);
            _writeLoop();
        }
    } catch (const _CommSimpleThreadCodedError& e) {
        PLog("Error in SimpleWriter stream: %s", e.message());
        code = e.code;
    } catch (const PError& e) {
        PLog("Error in SimpleWriter stream: %s", e.message());
        code = 1;
    }
    owner.postFailure(code);
    PLog("SimpleWriter thread terminated");
}

bool _CommSimpleThreadWriter::_connect(const char* toHost, int toPort)
{
    // Non-blocking, so that the connection thread can end an attempt that still waits: it shuts the
    // writer's queue down, which wakes the wait below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(toPort));
    address.sin_addr.s_addr = PBaseSocket::resolve(toHost);
    const int fd = socket.getSocket();
    PBaseSocket::setBlocking(fd, false);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            throw PSystemError("Unable to connect", errno);
        pollfd fds[2] = {{fd, POLLOUT, 0}, {queue.getSocket(), POLLIN, 0}};
        if (pollRestarting(fds, 2, -1) < 0)
            throw PSystemError("Unable to connect", errno);
        if (fds[1].revents != 0) {
            _CommMsg ignored;
            if (queue.waitPop(ignored, 0) == 1)
                return false;
        }
        int err = 0;
        socklen_t errLen = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0)
            err = errno;
        if (err != 0)
            throw PSystemError("Unable to connect", err);
    }
    PBaseSocket::setBlocking(fd, true);
    return true;
}

bool _CommSimpleThreadWriter::_connectThroughProxy()
{
    PLog("Connecting to https proxy %s:%d", proxyHost.c_str(), proxyPort);
    try {
        if (!_connect(proxyHost.c_str(), proxyPort))
            return false;
    } catch (const PError& e) {
        throw _CommSimpleThreadCodedError(e.message(), proxyConnectCode);
    }
    PLog("Connected to https proxy %s:%d", proxyHost.c_str(), proxyPort);
    // The request names the server and nothing else; the URL check refuses a host that would
    // change the request's lines.
    CommHttpRequest request;
    PString url("http://");
    url.append(host).appendChar(':').appendInt(port).append("/");
    request.setUrl(url.c_str());
    request.setProxy(proxyHost.c_str(), proxyPort);
    PString text;
    request.composeConnect10(text);
    socket.sendAll(text.c_str(), text.length());
    return true;
}

void _CommSimpleThreadWriter::_writeLoop()
{
    for (;;) {
        _CommMsg msg;
        if (queue.waitPop(msg, -1) == 1)
            return;
        const uint8_t* data = nullptr;
        size_t n = 0;
        CommMsgParser(msg.body)._parseVarBlock(data, n);
        socket.sendAll(data, n);
    }
}

// _CommSimpleThreadReader

_CommSimpleThreadReader::_CommSimpleThreadReader(_CommSimpleOwner owner_, PBaseSocket& socket_, bool throughProxy_)
    : owner(owner_), socket(socket_), throughProxy(throughProxy_)
{
}

void _CommSimpleThreadReader::run()
{
    PLog("SimpleReader thread started");
    int code = 1;
    try {
        if (throughProxy)
            _readProxyReply();
        for (;;) {
            uint8_t chunk[chunkSize];
            const size_t n = socket.recv(chunk, sizeof chunk);
            _forward(chunk, n);
        }
    } catch (const _CommSimpleThreadCodedError& e) {
        PLog("Error in SimpleReader stream: %s", e.message());
        code = e.code;
    } catch (const PError& e) {
        PLog("Error in SimpleReader stream: %s", e.message());
    }
    owner.postFailure(code);
    PLog("SimpleReader thread terminated");
}

void _CommSimpleThreadReader::_readProxyReply()
{
    CommHttpResponse response;
    uint8_t chunk[chunkSize];
    const uint8_t* p = chunk;
    const uint8_t* end = chunk;
    for (bool complete = false; !complete;) {
        const size_t n = socket.recv(chunk, sizeof chunk);
        p = chunk;
        end = chunk + n;
        complete = response.parse(p, n);
    }
    PASSERT(response.state == CommHttpResponse::stateComplete);
    const int status = response.getStatus();
    if (status != 200) {
        PString reply("HTTP Proxy response: ");
        reply.appendInt(status);
        throw _CommSimpleThreadCodedError(reply.c_str(), status == 403 ? proxyForbiddenCode : proxyRefusedCode);
    }
    // What the server sent behind the reply head, in the same chunk.
    if (p < end)
        _forward(p, static_cast<size_t>(end - p));
}

void _CommSimpleThreadReader::_forward(const uint8_t* data, size_t n)
{
    CommMsgBody body;
    body.composePBlock(data, n);
    owner.post(CommSimpleThreadManagerBase::kindReceived, body);
}
