#include "rovazuz2a/commsrvobject.h"

#include <cstdio>
#include <string>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commqueue.h"

namespace
{
// Runs one call of the object; an exception is logged as "PError caught<where>: <text>" or
// "... caught<where>" and reported by a false result.
template <class Call>
bool runGuarded(Call call, const char* where)
{
    try {
        call();
        return true;
    }
    catch (const PError& err) {
        PLog("PError caught%s: %s", where, err.message());
    }
    catch (...) {
        PLog("... caught%s", where);
    }
    return false;
}

// The place of a processing call whose failure only loses the message, naming what it handled.
std::string ignoredIn(const char* call, uint32_t code)
{
    char text[96];
    snprintf(text, sizeof(text), "/ignored in ServerObject::%s( %02X )", call, code);
    return text;
}
} // namespace

void CommServerObject::init(CommMsgBody&) {}

void CommServerObject::processTimerMessage(uint32_t, uint32_t, CommMsgBody&) {}

void CommServerObject::shutdown() {}

bool CommServerObject::terminated()
{
    return true;
}

bool CommServerObject::_safeInit(CommMsgBody& initMsg)
{
    if (!runGuarded([&] { init(initMsg); }, "/object will be destroyed in ServerObject::init()"))
        return true;
    return exitRequested;
}

bool CommServerObject::_safeProcessMessage(_CommMsg& msg)
{
    runGuarded([&] { processMessage(msg); }, ignoredIn("processMessage", msg.type).c_str());
    return exitRequested;
}

bool CommServerObject::_safeProcessTimerMessage(uint32_t handle, uint32_t msgId, CommMsgBody& body)
{
    runGuarded([&] { processTimerMessage(handle, msgId, body); }, ignoredIn("processTimerMessage", msgId).c_str());
    return exitRequested;
}

void CommServerObject::_safeShutdown()
{
    runGuarded([&] { shutdown(); }, " in ServerObject::shutdown()");
}

bool CommServerObject::_safeTerminated()
{
    bool result = true;
    if (!runGuarded([&] { result = terminated(); }, " in ServerObject::terminated()"))
        return true;
    return result;
}

uint32_t CommServerObject::postTimerMessage(uint32_t msgId, CommMsgBody& body, int msec)
{
    return inter->_addServerTimer(msgId, body, msec);
}

bool CommServerObject::cancelTimerMessage(uint32_t handle)
{
    return inter->_delServerTimer(handle);
}
