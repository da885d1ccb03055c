#include "commextlib/commextmultithreads.h"

#include <exception>
#include <mutex>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
_CommMsg workItem(uint32_t msgId, CommMsgBody& body, uint32_t param)
{
    _CommMsg msg(CommExtMultithreads::workItemType, CommExtMultithreads::workItemPriority, body);
    msg.recvId = msgId;
    msg.sendId = param;
    return msg;
}
} // namespace

// CommExtMultithreads::_Event

void CommExtMultithreads::_Event::set()
{
    {
        PLock lock(mutex);
        signalled = true;
    }
    cond.notify_one();
}

void CommExtMultithreads::_Event::wait()
{
    std::unique_lock<PCriticalSection> lock(mutex);
    cond.wait(lock, [this] { return signalled; });
    signalled = false;
}

// CommExtMultithreads

void CommExtMultithreads::post(uint32_t msgId, CommMsgBody& body, uint32_t param)
{
    _CommMsg msg = workItem(msgId, body, param);
    PLock lock(queueLock);
    if (closed)
        return; // the item and its body go with msg
    queue.push(msg);
    wakeEvent.set();
}

void CommExtMultithreads::postReply(uint32_t msgId, CommMsgBody& body, uint32_t param)
{
    _CommMsg msg = workItem(msgId, body, param);
    inter->postToApplication(msg);
}

void CommExtMultithreads::close()
{
    {
        PLock lock(queueLock);
        closed = true;
    }
    wakeEvent.set();
}

bool CommExtMultithreads::_takeNext(_CommMsg& msg)
{
    for (;;) {
        {
            PLock lock(queueLock);
            if (closed) {
                // Passed on, so that the next idle thread wakes and ends too.
                wakeEvent.set();
                return false;
            }
            if (!queue.empty()) {
                msg.moveAssign(queue.peek());
                queue.pop();
                return true;
            }
        }
        wakeEvent.wait();
    }
}

// CommExtMultithreadsThread

void CommExtMultithreadsThread::run()
{
    PLog("CommExtMultithreadsThread: thread started");
    for (;;) {
        try {
            _CommMsg msg;
            if (!owner->_takeNext(msg)) {
                PLog("CommExtMultithreadsThread: thread finished");
                return;
            }
            owner->processMessage(msg.recvId, msg.body, msg.sendId, threadData.get());
        } catch (const PError& err) {
            PLog("PError caught/ignored in CommExtMultithreadsThread::run() : %s", err.message());
        } catch (const std::exception& err) {
            PLog("STD exception caught/ignored in CommExtMultithreadsThread::run(): %s", err.what());
        } catch (...) {
            PLog("... caught/ignored in CommExtMultithreadsThread::run()");
        }
    }
}
