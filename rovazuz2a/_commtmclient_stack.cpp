#include "plib/perror.h"
#include "plib/pmultisocketrw.h"
#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/commsslbiocommunicator.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
constexpr int socketSlot = 1;
constexpr uint32_t keepAliveAllowanceMs = 1000;

// The handler takes what the manager configured, where it lies in range, and starts as the client.
void startHandler(Stream0ProtocolHandlerBase& handler, const CommClientThreadOptions& options)
{
    if (options.protocol >= 3 && options.protocol <= 5)
        handler.setProtocol(static_cast<uint8_t>(options.protocol));
    const bool frameOk = options.frameSize >= 1 && options.frameSize <= 65535;
    handler.setFrameSize(frameOk ? options.frameSize : CommClientThreadManagerBase::defaultFrameSize);
    const bool bitsOk = options.compressBits == 0 || options.compressBits == 14 || options.compressBits == 15;
    handler.setCompression(bitsOk ? options.compressBits : CommClientThreadManagerBase::defaultCompressBits);
    handler.setClientEncryption(options.clientEncryption);
    if (options.trafficLog)
        handler.setLog(&options.trafficLog->file, &options.trafficLog->mutex);
    handler.setKeepAliveAllowance(keepAliveAllowanceMs);
    handler.init(false);
}

class PlainStack : public _CommClientStack
{
public:
    PlainStack(PMultiSocketRW& rw, const CommClientThreadOptions& options, CommRoutingTable& table,
               _CommPhysicalConnection* conn)
        : link(rw), protocolHandler(link, &table, conn)
    {
        startHandler(protocolHandler, options);
    }
    Stream0ProtocolHandlerBase& handler() override { return protocolHandler; }

private:
    _CommClientVCommunicator link;
    Stream0ProtocolHandler<_CommClientVCommunicator> protocolHandler;
};

class SSLStack : public _CommClientStack
{
public:
    SSLStack(PMultiSocketRW& rw, const CommClientThreadOptions& options, CommRoutingTable& table,
             _CommPhysicalConnection* conn, const char* host)
        : link(rw), protocolHandler(tls, &table, conn)
    {
        PASSERT(options.sslClient);
        tls.init(options.sslClient, nullptr, &link);
        tls.start(false, host);
        startHandler(protocolHandler, options);
    }
    Stream0ProtocolHandlerBase& handler() override { return protocolHandler; }

private:
    _CommClientVCommunicator link;
    _CommSSLBIOCommunicator tls;
    Stream0ProtocolHandler<_CommSSLBIOCommunicator> protocolHandler;
};
} // namespace

size_t _CommClientVCommunicator::writeIncomplete(const uint8_t* data, size_t n)
{
    return rw.send(socketSlot, data, n, true);
}

size_t _CommClientVCommunicator::readIncomplete(uint8_t* buffer, size_t n)
{
    return rw.recv(socketSlot, buffer, n, true);
}

_CommCompletion _CommClientVCommunicator::asyncWriteOk()
{
    return {0, rw.bytesSent(socketSlot)};
}

_CommCompletion _CommClientVCommunicator::asyncReadOk()
{
    return {rw.bytesReceived(socketSlot), 0};
}

std::unique_ptr<_CommClientStack> _CommClientPlain::create(PMultiSocketRW& rw, const CommClientThreadOptions& options,
                                                           CommRoutingTable& table, _CommPhysicalConnection* conn,
                                                           const char*)
{
    return std::make_unique<PlainStack>(rw, options, table, conn);
}

std::unique_ptr<_CommClientStack> _CommClientSSL::create(PMultiSocketRW& rw, const CommClientThreadOptions& options,
                                                         CommRoutingTable& table, _CommPhysicalConnection* conn,
                                                         const char* host)
{
    return std::make_unique<SSLStack>(rw, options, table, conn, host);
}
