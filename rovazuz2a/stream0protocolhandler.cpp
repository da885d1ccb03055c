#include "rovazuz2a/stream0protocolhandler.h"

#include <pthread.h>

#include <cstdio>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plogfile.h"
#include "rovazuz2a/commpikestream.h"
#include "rovazuz2a/commrtable.h"

Stream0ProtocolHandlerBase::Stream0ProtocolHandlerBase(_CommVirtualCommunicator& link_, CommRoutingTable* routingTable_,
                                                       _CommPhysicalConnection* phys_, PLogFile* logFile_,
                                                       PCriticalSection* logMutex_)
    : link(link_), compressed(link_), complete(compressed), routingTable(routingTable_), phys(phys_),
      logFile(logFile_), logMutex(logMutex_)
{
}

Stream0ProtocolHandlerBase::~Stream0ProtocolHandlerBase() = default;

void Stream0ProtocolHandlerBase::setLog(PLogFile* logFile_, PCriticalSection* logMutex_)
{
    logFile = logFile_;
    logMutex = logMutex_;
}

bool Stream0ProtocolHandlerBase::setFrameSize(uint32_t size)
{
    if (size < minimumBlockSize || size > 65535)
        return false;
    frameSize = size;
    return true;
}

bool Stream0ProtocolHandlerBase::setLargeFrameSize(uint32_t size)
{
    if (size < minimumBlockSize || size > maximumLargeBlockSize)
        return false;
    largeFrameSize = size;
    return true;
}

bool Stream0ProtocolHandlerBase::setMinimumProtocol(uint8_t protocol_)
{
    if (protocol_ < 3 || protocol_ > maximumProtocolSupported)
        return false;
    minProtocol = protocol_;
    return true;
}

bool Stream0ProtocolHandlerBase::setProtocol(uint8_t protocol_)
{
    if (protocol_ < minProtocol || protocol_ > maximumProtocolSupported)
        return false;
    configuredProtocol = protocol_;
    return true;
}

bool Stream0ProtocolHandlerBase::setCompression(uint32_t compression_)
{
    if (!_validCompression(compression_))
        return false;
    configuredCompression = compression_;
    return true;
}

void Stream0ProtocolHandlerBase::setKeepAlive(uint32_t intervalMs, uint32_t timeoutMs, bool strictTimeout)
{
    configuredKeepAliveInterval = intervalMs;
    configuredKeepAliveTimeout = timeoutMs;
    strictKeepAliveTimeout = strictTimeout;
}

void Stream0ProtocolHandlerBase::setServerEncryption(const uint32_t* modulus, const uint32_t* privateExponent)
{
    serverEncryption = true;
    for (int i = 0; i < 5; ++i) {
        serverModulus[i] = modulus[i];
        serverExponent[i] = privateExponent[i];
    }
}

void Stream0ProtocolHandlerBase::setStrictEnforcement(uint32_t minBlock, uint32_t maxBlock, uint32_t graceCount)
{
    strictFlag = true;
    strictMinBlock = minBlock;
    strictMaxBlock = maxBlock;
    strictGrace = graceCount;
}

void Stream0ProtocolHandlerBase::setMaxMessageSize(uint32_t bytes, bool debug)
{
    maxMessageSize = bytes;
    messageSizeDebug = debug;
}

void Stream0ProtocolHandlerBase::setMaxMessageRate(uint32_t blocks, uint32_t periodMs, bool debug)
{
    maxMessageRate = blocks;
    messageRatePeriod = periodMs;
    messageRateDebug = debug;
}

bool Stream0ProtocolHandlerBase::setIncomingMessageCap(uint64_t bytes)
{
    if (bytes == 0)
        return false;
    incomingCap = bytes;
    return true;
}

void Stream0ProtocolHandlerBase::init(bool isServer)
{
    if (initialized)
        throw PInternalError("Initialized");
    compressed.reset();
    complete.reset();
    cipher.reset();
    logPrefix = "";
    initialized = true;
    serverRole = isServer;
    connected = false;
    keepAliveInterval = configuredKeepAliveInterval;
    keepAliveTimeout = configuredKeepAliveTimeout;
    _resetBlocks();
    _resetKeepAlive();
    strictFlag = false;
    strictMinBlock = strictMaxBlock = 0;
    protectionLimit = 0;
    for (uint32_t& word : peerModulus)
        word = 0;
    peerMinProtocol = 0;
    sslChecksum = 0;
    handshakeState = 0;
    _initNegotiation();
    if (!_linkHandshake(sslChecksum))
        return; // the TLS handshake goes on; the link's events start ours when it is done
    _startHandshake();
}

void Stream0ProtocolHandlerBase::uninit()
{
    initialized = false;
    connected = false;
    compressed.reset();
    complete.reset();
    cipher.reset();
}

void Stream0ProtocolHandlerBase::_checkReady() const
{
    if (!initialized || !connected)
        throw PInternalError("Not initialized");
    if (protocol < 3)
        throw PInternalError("Invalid protocol");
}

void Stream0ProtocolHandlerBase::asyncReadOk()
{
    _event(&_CommVirtualCommunicator::asyncReadOk);
}

void Stream0ProtocolHandlerBase::asyncWriteOk()
{
    _event(&_CommVirtualCommunicator::asyncWriteOk);
}

void Stream0ProtocolHandlerBase::_event(_CommCompletion (_CommVirtualCommunicator::*linkCompletion)())
{
    if (!initialized)
        throw PInternalError("Not initialized");
    if (!connected && handshakeState == 0) {
        if (_linkHandshake(sslChecksum))
            _startHandshake();
        return;
    }
    _CommCompletion counts = complete.completed(compressed.completed((link.*linkCompletion)()));
    bytesSent += uint32_t(counts.second);
    bytesReceived += uint32_t(counts.first);
    if (counts.first != 0) {
        if (connected)
            _readCompleted();
        else
            _handshakeCompleted(false);
    }
    if (counts.second != 0) {
        if (connected)
            _writeCompleted();
        else
            _handshakeCompleted(true);
    }
}

void Stream0ProtocolHandlerBase::_deliver(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg)
{
    routingTable->routeIncomingMessage(phys, mux, muxChannelId, msg);
}

void Stream0ProtocolHandlerBase::_serviceRequest(uint32_t type, CommMsgBody* body)
{
    routingTable->serviceRequest(phys, type, body);
}

void Stream0ProtocolHandlerBase::_log(const char* format, ...)
{
    if (!logFile)
        return;
    char prefix[512];
    snprintf(prefix, sizeof(prefix), "%u-%s", uint32_t(uintptr_t(pthread_self())), logPrefix.c_str());
    va_list args;
    va_start(args, format);
    try {
        if (logMutex) {
            PLock lock(*logMutex);
            logFile->_print(prefix, format, args);
        } else {
            logFile->_print(prefix, format, args);
        }
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}
