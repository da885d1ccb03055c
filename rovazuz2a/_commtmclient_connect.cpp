#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/psocket.h"
#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/commhttprequest.h"
#include "rovazuz2a/commhttpresponse.h"

namespace
{
// Failure weights of a proxy tunnel that could not be opened.
constexpr int proxyConnectWeight = 5;
constexpr int proxyForbiddenWeight = 50;
constexpr int proxyRefusedWeight = 5;
} // namespace

_CommClientThreadWeightedError::_CommClientThreadWeightedError(const char* text, int weight_)
    : _CommClientThreadError(text), weight(weight_)
{
}

void _CommClientThreadBase::_setSocketOptions(PBaseSocket& socket, const CommClientThreadOptions& options)
{
    if (options.tcpNoDelay) {
        PLog("Disabling TCP delay");
        if (!socket.setNoDelay())
            PLog("Unable to disable TCP delay");
    }
    if (options.tcpBufferRcv != -1) {
        PLog("Set TCP recv buffer %d", options.tcpBufferRcv);
        if (!socket.setRecvBuffer(options.tcpBufferRcv))
            PLog("Unable to set recv TCP buffer %d", options.tcpBufferRcv);
    }
    if (options.tcpBufferSnd != -1) {
        PLog("Set TCP snd buffer %d", options.tcpBufferSnd);
        if (!socket.setSendBuffer(options.tcpBufferSnd))
            PLog("Unable to set send TCP buffer %d", options.tcpBufferSnd);
    }
}

void _CommClientThreadBase::_connect(PBaseSocket& socket, const CommClientThreadOptions& options)
{
    if (!options.httpsProxyHost.isEmpty()) {
        _connectThroughProxy(socket, options);
        return;
    }
    PLog("Connecting to %s:%d", host.c_str(), port);
    if (!socket.connectTimeout(host.c_str(), port, options.tcpConnect * 1000)) {
        PLog("TCP connection %ds timeout exceeded - closing thread...", options.tcpConnect);
        _close(1, 0);
    }
    PLog("Connected to %s:%d", host.c_str(), port);
}

void _CommClientThreadBase::_connectThroughProxy(PBaseSocket& socket, const CommClientThreadOptions& options)
{
    const char* proxyHost = options.httpsProxyHost.c_str();
    const int timeoutMs = options.tcpConnect * 1000;
    PLog("Connecting to https proxy %s:%d", proxyHost, options.httpsProxyPort);
    bool connected = false;
    try {
        connected = socket.connectTimeout(proxyHost, options.httpsProxyPort, timeoutMs);
    } catch (const PError& e) {
        throw _CommClientThreadWeightedError(e.message(), proxyConnectWeight);
    }
    if (!connected) {
        PLog("Connection to https proxy %ds timeout exceeded - closing thread...", options.tcpConnect);
        _close(1, 0);
    }
    PLog("Connected to https proxy %s:%d", proxyHost, options.httpsProxyPort);

    // The request names the server and nothing else; the URL check refuses a host that would
    // change the request's lines.
    CommHttpRequest request;
    PString url("http://");
    url.append(host).appendChar(':').appendInt(port).append("/");
    request.setUrl(url.c_str());
    request.setProxy(proxyHost, options.httpsProxyPort);
    PString text;
    request.composeConnect10(text);
    socket.sendAll(text.c_str(), text.length());

    // Byte by byte, so that nothing of the server's stream behind the reply head is taken; the
    // codec caps the head.
    CommHttpResponse response;
    for (;;) {
        uint8_t byte = 0;
        if (socket.recvTimeout(&byte, 1, timeoutMs) == 0)
            throw PError("HTTP Proxy response timeout");
        const uint8_t* p = &byte;
        if (response.parse(p, 1))
            break;
    }
    PASSERT(response.state == CommHttpResponse::stateComplete);
    const int status = response.getStatus();
    if (status != 200) {
        PString reply("HTTP Proxy response: ");
        reply.appendInt(status);
        throw _CommClientThreadWeightedError(reply.c_str(), status == 403 ? proxyForbiddenWeight : proxyRefusedWeight);
    }
}
