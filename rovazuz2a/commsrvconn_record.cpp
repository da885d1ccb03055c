#include <cstring>

#include "plib/pclock.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvconn.h"

namespace
{
// The client-to-server messages that are recorded and that carry a replay time.
const uint8_t recordedTypes[] = {
    _COMM_MSGTYPE_CONNECT_REQUEST,        _COMM_MSGTYPE_CONNECT_GUARD_REQUEST,
    _COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG,
    _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR,
    _COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT,
};

bool isRecorded(uint8_t type)
{
    for (uint8_t t : recordedTypes)
        if (t == type)
            return true;
    return false;
}

// Guard messages carry credentials: their bodies never reach the file.
bool isGuardMessage(uint8_t type)
{
    return type == _COMM_MSGTYPE_CONNECT_GUARD_REQUEST || type == _COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST;
}
} // namespace

void CommServerConnectionPool::startRecording(const char* path)
{
    if (recordFile.isOpen())
        return;
    recordFile.open(path, PFileHandle::openAlways | PFileHandle::appendBit);
    recordStarted = false;
    timeMode = timeModeRecording;
    now = static_cast<time_t>(PClock::wallTime().sec);
    localtime_r(&now, &nowLocal);
}

void CommServerConnectionPool::setTimeMode(int mode)
{
    timeMode = mode;
    if (mode == timeModeReplay)
        now = 0;
    else if (mode == timeModeRecording)
        now = static_cast<time_t>(PClock::wallTime().sec);
    else
        return;
    localtime_r(&now, &nowLocal);
}

void CommServerConnectionPool::stopRecording()
{
    if (!recordFile.isOpen())
        return;
    _recordInt32(-1);
    recordFile.close();
    timeMode = timeModePlain;
}

void CommServerConnectionPool::currentSrvTime(CommSrvTime& out) const
{
    out._year = static_cast<uint16_t>(nowLocal.tm_year + 1900);
    out._month = static_cast<uint8_t>(nowLocal.tm_mon + 1);
    out._day = static_cast<uint8_t>(nowLocal.tm_mday);
    out._hour = static_cast<uint8_t>(nowLocal.tm_hour);
    out._minute = static_cast<uint8_t>(nowLocal.tm_min);
    out._second = static_cast<uint8_t>(nowLocal.tm_sec);
    out._wday = static_cast<uint8_t>(nowLocal.tm_wday);
}

void CommServerConnectionPool::_updateTime()
{
    if (timeMode == timeModeReplay)
        return;
    const time_t t = static_cast<time_t>(PClock::wallTime().sec);
    if (t != now) {
        now = t;
        localtime_r(&now, &nowLocal);
    }
}

void CommServerConnectionPool::_recordBytes(const void* p, size_t n)
{
    recordFile.write(p, n);
}

void CommServerConnectionPool::_recordInt32(int32_t value)
{
    _recordBytes(&value, sizeof(value));
}

void CommServerConnectionPool::_recordOrReplay(_CommMsg& msg)
{
    if (!isRecorded(msg.type))
        return;
    if (recordFile.isOpen()) {
        const uint32_t ticks = tickCount();
        if (recordStarted)
            _recordInt32(static_cast<int32_t>(ticks - lastRecordTicks));
        else
            recordStarted = true;
        lastRecordTicks = ticks;
        const bool hideBody = isGuardMessage(msg.type);
        const uint8_t head[2] = {msg.type, msg.priority};
        _recordBytes(head, sizeof(head));
        _recordInt32(hideBody ? 0 : static_cast<int32_t>(msg.body._size()));
        if (!hideBody)
            _recordBytes(msg.body._readPtr(), msg.body._size());
        if (timeMode == timeModeRecording) {
            const int64_t stamp = static_cast<int64_t>(now);
            _recordBytes(&stamp, sizeof(stamp));
            _recordBytes(&minutesOffset, sizeof(minutesOffset));
        }
        return;
    }
    if (timeMode != timeModeReplay || msg.type == _COMM_MSGTYPE_CONNECT_REQUEST ||
        msg.body._size() < replayTrailerMinBody)
        return;
    const size_t keep = msg.body._size() - replayTrailerSize;
    const uint8_t* trailer = msg.body._readPtr() + keep;
    const time_t t = static_cast<time_t>(read_u32_be(trailer));
    minutesOffset = static_cast<int16_t>(read_u16_be(trailer + 4));
    CommMsgBody shorter;
    memcpy(shorter._append(keep), msg.body._readPtr(), keep);
    msg.body.moveFrom(shorter);
    if (t != now) {
        now = t;
        const time_t local = t - static_cast<time_t>(minutesOffset) * 60;
        localtime_r(&local, &nowLocal);
    }
}
