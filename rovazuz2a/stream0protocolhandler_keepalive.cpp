// Keep-alive probes and connection quality, receive limits, service calls and statistics.
#include <algorithm>
#include <cstdio>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
constexpr uint32_t slowRoundTrip = 2000;
constexpr uint32_t statisticsPeriod = 60001;
constexpr int qualityFull = 10000;
constexpr int qualitySlow = 110;
constexpr int qualityRecovered = 111;
constexpr uint32_t serviceAlive = 2;
constexpr uint32_t serviceQuality = 3;

const char* const sizeLimitFormat = "Stream0ProtocolHandler: Message size exceeds limit %u, msg size = %u";
const char* const rateLimitFormat = "Stream0ProtocolHandler: Message rate exceeds limit %u per %u ms: %u messages in %u ms";
} // namespace

void Stream0ProtocolHandlerBase::_resetKeepAlive()
{
    const uint32_t now = getSystemTicksMs();
    sequence = lastAckSequence = forcedSequence = 0;
    sendPending = forcedPending = false;
    historyLast = -1;
    lastKeepAliveSent = lastAck = lastForced = 0;
    lastRoundTrip = averageRoundTrip = 0;
    slow = false;
    slowCount = 0;
    slowMaxRoundTrip = 0;
    quality = lastReportedQuality = qualityFull;
    lastQualityTick = now;
    qualityNotifications = false;
    keepAliveDelta = 0;
    rateCount = 0;
    rateWindowStart = 0;
    rateStarted = false;
    protectionLimit = 0;
    initTime = currentTimeSec();
    lastReadTick = lastWriteTick = periodStart = now;
    maxReadInactivity = maxWriteInactivity = 0;
    bytesSent = bytesReceived = blocksSent = blocksReceived = 0;
}

void Stream0ProtocolHandlerBase::_noteRead()
{
    const uint32_t now = getSystemTicksMs();
    maxReadInactivity = std::max(maxReadInactivity, now - lastReadTick);
    lastReadTick = now;
}

void Stream0ProtocolHandlerBase::_noteWrite()
{
    const uint32_t now = getSystemTicksMs();
    maxWriteInactivity = std::max(maxWriteInactivity, now - lastWriteTick);
    lastWriteTick = now;
}

uint32_t Stream0ProtocolHandlerBase::_newRequest(uint8_t* packet, uint32_t now)
{
    packet[0] = sequence++;
    packet[1] = serverRole ? 1 : 0;
    write_u32_be(packet + 2, now);
    return packet[0];
}

void Stream0ProtocolHandlerBase::_recordRequest(uint32_t now)
{
    history[++historyLast] = now;
    lastKeepAliveSent = now;
}

void Stream0ProtocolHandlerBase::_sendRaw(const uint8_t* packet)
{
    if (_writeRaw(packet, keepAlivePacketBytes))
        _writeCompleted();
}

void Stream0ProtocolHandlerBase::_writeDueRequest(const char* historyExceededFormat)
{
    if (!sendPending)
        return;
    const uint32_t now = getSystemTicksMs();
    uint8_t packet[keepAlivePacketBytes];
    _newRequest(packet, now);
    if (historyLast == keepAliveHistorySize - 1) {
        _log(historyExceededFormat, historyLast, now, now - history[0], lastReadTick, lastRoundTrip, averageRoundTrip);
        throw PInternalError("Stream0ProtocolHandler: keepalive timeout exceeds limits");
    }
    _recordRequest(now);
    sendPending = false;
    if (_writeRaw(packet, keepAlivePacketBytes))
        _rawWrittenAtOnce();
}

bool Stream0ProtocolHandlerBase::keepAlive_new(uint32_t& late)
{
    if (!initialized)
        throw PInternalError("Not initialized");
    if (protocol < 3)
        throw PInternalError("Invalid protocol");
    late = 0;
    const uint32_t now = getSystemTicksMs();
    if (serverRole && keepAliveInterval != 0) {
        if (sendPending && connected) {
            if (historyLast == keepAliveHistorySize - 1) {
                _log("keepAlive_new: Sent ack history exceeded. Now=%u, Timeout = %u, LastReceived=%u, last round "
                     "trip=%u, Avg=%u",
                     now, now - history[0], lastReadTick, lastRoundTrip, averageRoundTrip);
                return false;
            }
            uint8_t packet[keepAlivePacketBytes];
            _newRequest(packet, now);
            _recordRequest(now);
            sendPending = false;
            _sendRaw(packet);
        } else if (!sendPending && now - lastKeepAliveSent >= keepAliveInterval) {
            sendPending = true;
        }
    }
    if (keepAliveTimeout == 0)
        return true;

    uint32_t elapsed, expected, threshold;
    if (!serverRole) {
        elapsed = now - lastReadTick;
        if (elapsed > keepAliveTimeout) {
            _log("Timeout %u, expired. Last round trip=%u, Avg=%u", elapsed, lastRoundTrip, averageRoundTrip);
            return false;
        }
        expected = keepAliveInterval + keepAliveAllowance;
        threshold = keepAliveInterval + 2 * keepAliveAllowance;
    } else {
        if (!connected || lastKeepAliveSent == 0)
            elapsed = now - lastReadTick;
        else if (historyLast < 0)
            elapsed = lastAck - lastKeepAliveSent;
        else
            elapsed = now - history[0];
        if (elapsed > keepAliveTimeout) {
            if (strictKeepAliveTimeout || now - lastReadTick >= keepAliveTimeout) {
                _log("Timeout %u, expired. Counter=%d, last round trip=%u, Avg=%u", elapsed, historyLast,
                     lastRoundTrip, averageRoundTrip);
                return false;
            }
            return true; // data still flows
        }
        if (elapsed > slowRoundTrip && !slow && historyLast >= 0) {
            slow = true;
            slowMaxRoundTrip = 0;
            ++slowCount;
            if (qualityNotifications)
                _reportQuality(qualitySlow);
        }
        expected = keepAliveInterval;
        threshold = keepAliveInterval + keepAliveAllowance;
    }
    keepAliveDelta = elapsed;
    late = elapsed > expected ? elapsed - expected : 0;

    // Wide arithmetic: long time-outs must not wrap the product.
    int64_t target = qualityFull;
    if (elapsed >= threshold) {
        if (keepAliveTimeout > threshold)
            target = qualityFull - int64_t(elapsed - threshold) * qualityFull / (keepAliveTimeout - threshold);
        else
            target = qualityFull - int64_t(elapsed) * qualityFull / keepAliveTimeout;
    }
    if (target >= quality) {
        // A rise is smoothed: at most 1% of the gap per second.
        const uint64_t sinceLast = uint64_t(now - lastQualityTick) * 100;
        const int64_t w = sinceLast > 100999 ? 100 : int64_t(sinceLast / 1000);
        target = ((qualityFull - w) * quality + w * target) / qualityFull;
    }
    quality = int(std::clamp<int64_t>(target, 0, qualityFull));
    if (qualityNotifications && quality / 100 != lastReportedQuality / 100)
        _reportQuality(quality / 100);
    lastReportedQuality = quality;
    lastQualityTick = now;
    return true;
}

void Stream0ProtocolHandlerBase::_reportQuality(int value)
{
    CommMsgBody body;
    body.composeINT32(value);
    _serviceRequest(serviceQuality, &body);
}

void Stream0ProtocolHandlerBase::_keepAliveReceived(const uint8_t* packet)
{
    if (!serverRole) {
        _sendRaw(packet);
        return;
    }
    if (packet[1] == 0)
        throw PInternalError("Stream0ProtocolHandler: Invalid keepalive header");
    const uint32_t now = getSystemTicksMs();
    const uint32_t sentTick = read_u32_be(packet + 2);
    lastAck = now;
    lastAckSequence = packet[0];
    lastRoundTrip = now - sentTick;
    if (historyLast < 0) {
        _log("!!! Acknowledge received but counter -1, round trip=%u, Avg=%u", lastRoundTrip, averageRoundTrip);
        throw PInternalError("Stream0ProtocolHandler: Unexpected keepalive acknowledge");
    }
    if (sentTick != history[0]) {
        _log("!!! Acknowledge received but sent time %u doesn't correspond history %u, counter %d, round trip=%u, "
             "Avg=%u",
             sentTick, history[0], historyLast, lastRoundTrip, averageRoundTrip);
        throw PInternalError("Stream0ProtocolHandler: Invalid keepalive acknowledge");
    }
    std::copy(history + 1, history + historyLast + 1, history);
    --historyLast;
    if (slow) {
        slowMaxRoundTrip = std::max(slowMaxRoundTrip, lastRoundTrip);
        if (lastRoundTrip <= slowRoundTrip) {
            slow = false;
            slowMaxRoundTrip = 0;
            if (qualityNotifications)
                _reportQuality(qualityRecovered);
        }
    }
    if (forcedPending && packet[0] == forcedSequence) {
        _log("Answer on keepAlive request #%u received, round trip=%u, Avg=%u", uint32_t(packet[0]), lastRoundTrip,
             averageRoundTrip);
        _serviceRequest(serviceAlive, nullptr);
        forcedPending = false;
    }
    averageRoundTrip = averageRoundTrip == 0 ? lastRoundTrip : uint32_t((uint64_t(lastRoundTrip) + averageRoundTrip) / 2);
}

void Stream0ProtocolHandlerBase::_checkSizeLimit(uint64_t msgSize)
{
    if (maxMessageSize != 0 && msgSize > maxMessageSize) {
        if (!messageSizeDebug)
            _throwFormatted(sizeLimitFormat, maxMessageSize, uint32_t(msgSize));
        PLog(sizeLimitFormat, maxMessageSize, uint32_t(msgSize));
    }
    // Whatever size a peer declares, a message never grows past the cap.
    if (msgSize > incomingCap)
        _throwFormatted(sizeLimitFormat, uint32_t(std::min<uint64_t>(incomingCap, UINT32_MAX)), uint32_t(msgSize));
}

void Stream0ProtocolHandlerBase::_checkRateLimit()
{
    if (maxMessageRate == 0 || messageRatePeriod == 0)
        return;
    const uint32_t now = getSystemTicksMs();
    if (!rateStarted || now - rateWindowStart > messageRatePeriod) {
        rateStarted = true;
        rateWindowStart = now;
        rateCount = 1;
        return;
    }
    if (++rateCount <= maxMessageRate)
        return;
    const uint32_t elapsed = now - rateWindowStart;
    if (!messageRateDebug)
        _throwFormatted(rateLimitFormat, maxMessageRate, messageRatePeriod, rateCount, elapsed);
    PLog(rateLimitFormat, maxMessageRate, messageRatePeriod, rateCount, elapsed);
    rateWindowStart = now;
    rateCount = 1;
}

void Stream0ProtocolHandlerBase::_throwFormatted(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    throw PInternalError(text);
}

bool Stream0ProtocolHandlerBase::serviceCall(int id, CommMsgBody* body)
{
    switch (id) {
    case _SERVICE_REQUEST_FORCE_KEEP_ALIVE:
        _forceKeepAlive();
        return true;
    case _SERVICE_REQUEST_TIMER: {
        const bool force = body && body->_size() > 0 && body->_readPtr()[0] != 0;
        printStatistics(force);
        uint32_t late = 0;
        const bool alive = keepAlive_new(late);
        if (body && alive)
            body->composeINT32(int32_t(late));
        return alive;
    }
    case _SERVICE_REQUEST_QUALITY:
        qualityNotifications = true;
        _reportQuality(quality / 100);
        return true;
    case _SERVICE_REQUEST_CONNECTING:
        _connecting(body);
        return true;
    case _SERVICE_REQUEST_QUEUE_STATISTICS:
        if (body) {
            body->composeINT32(int32_t(getQueueSize()));
            body->composeINT32(int32_t(timeInQueue));
            timeInQueue = 0;
        }
        return true;
    default:
        return true;
    }
}

void Stream0ProtocolHandlerBase::_forceKeepAlive()
{
    const uint32_t now = getSystemTicksMs();
    lastForced = now;
    // Before the handshake is done a request would break the stream: it is only noted.
    if (!connected || protocol < 3) {
        _log("KeepAlive request set");
        forcedPending = true;
        return;
    }
    uint8_t packet[keepAlivePacketBytes];
    forcedSequence = uint8_t(_newRequest(packet, now));
    if (historyLast == keepAliveHistorySize - 1) {
        _log("Force keepAlive - sent history exceeded! count =%d, now=%u,  Timeout=%u, lastReceived=%u, last round "
             "trip=%u, Avg=%u",
             historyLast, now, now - history[0], lastReadTick, lastRoundTrip, averageRoundTrip);
        return;
    }
    _recordRequest(now);
    _log("KeepAlive request #%u sent", uint32_t(forcedSequence));
    forcedPending = true;
    _sendRaw(packet);
}

void Stream0ProtocolHandlerBase::_connecting(CommMsgBody* body)
{
    if (!body)
        throw PInternalError("Body");
    CommMsgParser parser(*body);
    int32_t number;
    const char* name;
    parser.parseINT32(number).parseString(name);
    logPrefix = name;
    logPrefix.append("-");
    logPrefix.appendInt(number);
    logPrefix.append("-");
    _log(" client connecting: protocol %u(%s), BlockSize %d, Compression %d, keepAlives - %d(%d), muxEnabled = %s",
         protocol, encryption ? "e" : "ne", int(blockSize), int(compression), int(keepAliveInterval),
         int(keepAliveTimeout), muxEnabled ? "yes" : "no");
    const uint32_t now = getSystemTicksMs();
    slowMaxRoundTrip = 0;
    lastReadTick = lastWriteTick = periodStart = now;
    lastAck = lastKeepAliveSent = 0;
    historyLast = -1;
}

void Stream0ProtocolHandlerBase::printStatistics(bool force)
{
    if (!initialized)
        throw PInternalError("Not initialized");
    if (!force && (serverRole || keepAliveInterval != 0))
        return;
    const uint32_t now = getSystemTicksMs();
    if (periodStart == 0) {
        periodStart = now;
        return;
    }
    if (now - periodStart < statisticsPeriod)
        return;
    if (compressed.compressing()) {
        const _CommCompressedCommunicator::LinkCounters link = compressed.takeLinkCounters();
        const uint32_t readRatio = link.bytesRead ? uint32_t(uint64_t(bytesReceived) * 10 / link.bytesRead) : 0;
        const uint32_t writeRatio = link.bytesWritten ? uint32_t(uint64_t(bytesSent) * 10 / link.bytesWritten) : 0;
        const uint32_t average = link.writes ? link.bytesWritten / link.writes : 0;
        _log("Received %u packets, (compressed,ratio)= %u(%u, %u.%1.1u), sent %u packets = %u(%u, %u.%1.1u), "
             "compressed packets sent %u, average size %u, keepalive delta %u, max read inactivity %u, write "
             "inactivity %u, queue %u, time in queue %u",
             blocksReceived, bytesReceived, link.bytesRead, readRatio / 10, readRatio % 10, blocksSent, bytesSent,
             link.bytesWritten, writeRatio / 10, writeRatio % 10, link.writes, average, keepAliveDelta,
             maxReadInactivity, maxWriteInactivity, getQueueSize(), timeInQueue);
    } else {
        _log("Received packets(bytes) %u(%u), sent %u(%u), keepalive %u, read inactivity %u, write inactivity %u, "
             "queue %u, time in queue %u",
             blocksReceived, bytesReceived, blocksSent, bytesSent, keepAliveDelta, maxReadInactivity,
             maxWriteInactivity, getQueueSize(), timeInQueue);
    }
    periodStart = now;
    maxReadInactivity = maxWriteInactivity = 0;
    blocksSent = blocksReceived = bytesSent = bytesReceived = 0;
}
