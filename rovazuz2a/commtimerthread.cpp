#include "rovazuz2a/commtimerthread.h"

#include "plib/perror.h"
#include "plib/plog.h"

void _CommTimerThread::push(_CommMsg& msg, int delayMs)
{
    msg.sendId = static_cast<uint32_t>(delayMs);
    inbox.push(msg);
}

void _CommTimerThread::shutdown()
{
    inbox.shutdown();
}

void _CommTimerThread::run()
{
    CommMsgTimerQueue timers;
    try {
        for (;;) {
            while (timers.msecToNext() == 0) {
                _CommMsg msg;
                timers.pop(msg);
                processTimerMessage(msg);
            }
            const int next = timers.msecToNext();
            _CommMsg msg;
            switch (inbox.waitPop(msg, next < 0 ? -1 : next + 1)) {
            case 0:
                timers.push(msg, static_cast<int>(msg.sendId));
                break;
            case 1:
                PLog("_CommTimerThread shutdown - exiting");
                return;
            default:
                break;
            }
        }
    }
    catch (const PError& err) {
        PLog("_CommTimerThread exception: %s", err.message());
    }
}
