#include <cstring>
#include <exception>
#include <netinet/in.h>

#include "commextlib/_commextthreadmanager.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/psocket.h"

void _CommExtConnectThread::run()
{
    try {
        for (;;) {
            int id = 0;
            const int rc = queue.waitPop(id, -1);
            if (rc == 1)
                return;
            PASSERT(rc == 0);
            _connect(static_cast<uint32_t>(id));
        }
    } catch (const PError& e) {
        PLog("_CommExtConnectThread exception: %s", e.message());
    } catch (const std::exception& e) {
        PLog("_CommExtConnectThread  %s", e.what());
    } catch (...) {
        PLog("_CommExtConnectThread ...");
    }
}

void _CommExtConnectThread::_connect(uint32_t connId)
{
    PString address("unknown");
    try {
        std::shared_ptr<_CommExtConnShare> share = mgr._findShare(connId);
        if (share) {
            PLock guard(share->lock);
            if (share->conn)
                address = share->conn->address;
            else
                share.reset();
        }
        if (!share) {
            PLog("_CommExtConnectThread: connId %x not found", connId);
            return;
        }
        const char* text = address.c_str();
        const char* colon = std::strchr(text, ':');
        PString host = colon ? PString(text, colon) : address;
        const int port = colon ? atoi(colon + 1) : 0;

        PBaseSocket sock;
        if (mgr.connectTimeout == 0)
            sock.connect(host.c_str(), port);
        else if (!sock.connectTimeout(host.c_str(), port, static_cast<int>(mgr.connectTimeout * 1000)))
            throw PError("Unable to connect: connection timeout");

        PLock guard(share->lock);
        _CommExtPhysConnection* conn = share->conn;
        if (!conn)
            return; // deleted meanwhile: the socket closes with sock
        conn->addr = sock.getAddress();
        conn->sock = sock.releaseSocket();
        mgr._assignToThread(*conn);
    } catch (const PError& e) {
        PLog("_CommExtConnectThread to '%s' failed: %s", address.c_str(), e.message());
        mgr.postClosed(connId, -1, e.message());
    } catch (const std::exception& e) {
        PLog("_CommExtConnectThread to %s: %s", address.c_str(), e.what());
        mgr.postClosed(connId, -1, e.what());
    } catch (...) {
        PLog("_CommExtConnectThread to '%s' failed: ...", address.c_str());
        mgr.postClosed(connId, -1, "...");
    }
}

_CommExtAcceptThread::_CommExtAcceptThread(CommExtThreadManager& mgr_, int port) : mgr(mgr_)
{
    socket.bind(port);
    // Listening at once: a peer may connect as soon as listen() has returned the port.
    socket.listen(200);
}

int _CommExtAcceptThread::boundPort() const
{
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    if (getsockname(socket.getSocket(), reinterpret_cast<sockaddr*>(&bound), &len) != 0)
        throw PSystemError("socket getsockname failed", errno);
    return PBaseSocket::portOf(bound);
}

void _CommExtAcceptThread::stop()
{
    stopping = true;
    socket.stop();
}

void _CommExtAcceptThread::run()
{
    try {
        PLog("_CommExtAcceptThread: listen( 5 )");
        for (;;) {
            PAcceptedSocket accepted;
            socket.accept(accepted);
            if (stopping) {
                PBaseSocket dropped(accepted);
                PLog("_CommExtAcceptThread: thread shutdown");
                break;
            }
            PString peer = PBaseSocket::peerAddressText(accepted);
            peer.appendChar(':').appendInt(PBaseSocket::portOf(accepted.addr));
            PLog("Incoming connection from '%s'", peer.c_str());
            PBaseSocket taken(accepted);
            _CommExtPhysConnection* conn = mgr.createConnection();
            conn->addr = accepted.addr;
            conn->sock = taken.releaseSocket();
            conn->address = peer;
            mgr._registerConnection(*conn);
            mgr._assignToThread(*conn);
        }
    } catch (const PError& e) {
        PLog("_CommExtAcceptThread exception: %s", e.message());
    } catch (const std::exception& e) {
        PLog("_CommExtAcceptThread  %s", e.what());
    } catch (...) {
        PLog("_CommExtAcceptThread ...");
    }
    exited = true;
}
